// The transient: every segment's flow advanced from the start time to the end time by the
// classical four-stage Runge-Kutta scheme at a fixed step, the valve at the pipeline end closed
// on time, the monitored points sampled every 100 steps' time (a study may choose more).
#pragma once

#include <cstdint>

#include "model/extended.h"
#include "model/model.h"

namespace solver {

// Follows a run as it is computed: the console program draws its run screen from here, a study
// gathers its envelope. It may read the model but must not change it.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // After each evaluation (four a step): the node pressures and flow derivatives of the stage.
  virtual void AfterEvaluation(const pipesurge::Model& /*model*/) {}
  // After each step's update, valve rule and sampling. step_end_time is the time the step
  // reached (the model time is advanced right after).
  virtual void AfterStep(const pipesurge::Model& /*model*/, float /*step_end_time*/) {}
};

inline constexpr int kStepsPerSample = 100;

// The model time after a step from model_time: a float sum of steps, so that a step advances the
// time by what the rounding makes of it (and by nothing once half a unit of the time's last
// place is more than the step).
inline float NextModelTime(float model_time, float time_step) {
  return static_cast<float>(pipesurge::Ext{time_step} + model_time);
}

// Whether a run to end_time is over when a step has brought its model time to model_time. The
// test allows a hundredth of a step: the float sum of steps may fall just short of the end time.
inline bool RunEnds(float model_time, float end_time, float time_step) {
  constexpr double kEndTolerance = 0.01;  // steps
  return pipesurge::Ext{end_time} - pipesurge::Ext{time_step} * kEndTolerance < model_time;
}

// How IntegrateTransient's run from start_time to end_time with time_step goes, found without
// running it.
struct RunLength {
  bool ends = true;
  uint64_t steps = 0;   // the steps it takes, when it ends
  float stalls_at = 0;  // when it never ends: the model time that a step no longer advances
};
RunLength CountSteps(float start_time, float end_time, float time_step);

// How many steps apart a study takes the samples: 100, or the fewest whole steps that keep all
// samples of a long run within kMaxSamples (the documented run samples every 100 steps and
// stops sampling at the 4000th).
int StepsPerSample(float start_time, float end_time, float time_step);

// Runs from RunSetting(1) to RunSetting(2) with the step RunSetting(3); model_time (the model's
// ModelTime) holds the final time on return. segment_count outside 1..301 is refused with
// console::Error. An arithmetic fault ends the process with a message that names the model time
// of the step. A headless run has no observer.
void IntegrateTransient(pipesurge::Model& model, float& model_time, int16_t segment_count,
                        RunObserver* observer = nullptr, int steps_per_sample = kStepsPerSample);

}  // namespace solver
