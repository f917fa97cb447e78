// The transient: every segment's flow advanced from the start time to the end time by the
// classical four-stage Runge-Kutta scheme at a fixed step, the valve at the pipeline end closed
// on time, the monitored points sampled every 100 steps' time.
#pragma once

#include <cstdint>

#include "console/screen.h"
#include "model/model.h"

namespace solver {

// Follows a run step by step, after each step's update, valve rule, redraw and sampling. It may
// read the model but must not change it.
class StepWatcher {
 public:
  virtual ~StepWatcher() = default;
  // step_end_time is the time the step reached (the model time is advanced right after).
  virtual void AfterStep(const pipesurge::Model& model, float step_end_time) = 0;
};

// Where a run is shown and who follows it; a headless run has neither.
struct RunView {
  console::Screen* screen = nullptr;  // rows 1..23 are drawn here at every step and evaluation
  StepWatcher* watcher = nullptr;
};

// Runs from RunSetting(1) to RunSetting(2) with the step RunSetting(3); ModelTime holds the
// final time on return. segment_count outside 1..301 is refused with console::Error. An
// arithmetic fault ends the process with a message that names the model time of the step.
void IntegrateTransient(pipesurge::Model& model, float& ModelTime, const int16_t& segment_count,
                        const RunView& view = {});

}  // namespace solver
