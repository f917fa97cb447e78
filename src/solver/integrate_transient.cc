// The integration driver.
#include "solver/integrate_transient.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "console/error.h"
#include "console/fault_trap.h"
#include "model/extended.h"
#include "solver/friction_losses.h"
#include "solver/kernels.h"
#include "solver/right_hand_sides.h"
#include "solver/valve.h"

namespace solver {
namespace {

using pipesurge::Ext;
using pipesurge::Model;

constexpr int kHighestSegmentCount = pipesurge::kSegmentStorage - 1;

}  // namespace

// Step by step, with a leap over the steps that the rounding makes alike. Within a binade of the
// model time [2^(E-1), 2^E), where a unit of the last place is u, a step from a time t with
// t + step below 2^E lands on t + k·u, k the step in units rounded to the nearest; only a step
// of exactly k + 1/2 units depends on t, rounding to the even neighbour, which gives an even k
// from an even t and an odd k from an odd t into an even one. So two steps in a row within the
// binade that advance the time alike have left every tie behind, and every step after them
// advances it alike until the sum leaves the binade: those are counted at once, a few short of
// the binade's top or of the end, and the loop goes on step by step from there.
RunLength CountSteps(float start_time, float end_time, float time_step) {
  RunLength length;
  float previous = start_time;
  float time = start_time;
  Ext previous_advance = -1;
  const Ext last_time_to_go_on = Ext{end_time} - Ext{time_step} * 0.01;
  for (;;) {
    const float next = NextModelTime(time, time_step);
    ++length.steps;
    if (RunEnds(next, end_time, time_step)) return length;
    if (!(next > time)) {
      length.ends = false;
      length.stalls_at = time;
      return length;
    }
    const Ext advance = Ext{next} - time;
    if (advance == previous_advance && previous > 0) {
      int exponent = 0;
      std::frexp(previous, &exponent);
      const Ext top = std::ldexp(Ext{1}, exponent);
      if (Ext{time} + time_step < top) {
        constexpr Ext kMargin = 2;  // steps: for the rounding of the two quotients
        const Ext alike = std::min(std::floor((top - time_step - next) / advance),
                                   std::floor((last_time_to_go_on - next) / advance)) -
                          kMargin;
        if (alike >= 1) {
          length.steps += static_cast<uint64_t>(alike);
          time = static_cast<float>(Ext{next} + alike * advance);
          previous = static_cast<float>(Ext{time} - advance);
          continue;
        }
      }
    }
    previous_advance = advance;
    previous = time;
    time = next;
  }
}

int StepsPerSample(float start_time, float end_time, float time_step) {
  const double steps = std::ceil((double{end_time} - start_time) / time_step);
  // Samples are taken at the steps 0, k, 2k, …: floor(steps/k) + 1 of them, with a sample to
  // spare for the float sum of the sample times falling just short.
  const double least = std::ceil(steps / (pipesurge::kMaxSamples - 2));
  // A run of more than a billion steps' samples is no run anyone waits for; the int must hold it.
  constexpr double kMostStepsPerSample = 1e9;
  if (least > kMostStepsPerSample) return static_cast<int>(kMostStepsPerSample);
  return least > kStepsPerSample ? static_cast<int>(least) : kStepsPerSample;
}

void IntegrateTransient(Model& m, float& model_time, int16_t segment_count, RunObserver* observer,
                        int steps_per_sample) {
  const int n = segment_count;
  // The loops here run to the count handed in, those of the evaluations to SegmentCount.
  for (const int count : {n, int{m.SegmentCount}}) {
    if (count < 1 || count > kHighestSegmentCount) {
      throw console::Error("число отрезков " + std::to_string(count) + " вне допустимого 1.." +
                           std::to_string(kHighestSegmentCount));
    }
  }
  const auto friction_tables = PrepareFrictionTables(m, m.SegmentCount);
  const auto friction_work = std::make_unique<FrictionWork>();
  const Kernels& kernels = KernelsOf(friction_tables->lanes);
  FlowIncrements k;

  const int16_t mid_segment = static_cast<int16_t>(std::nearbyint(n / 2.0));
  float next_sample_time = 0;
  m.SampleCount = 0;
  model_time = m.RunSetting[1];
  const float end_time = m.RunSetting[2];
  const float time_step = m.RunSetting[3];

  float stage_time = 0;
  auto evaluate = [&](Increments& increments) {
    FrictionLosses(m, *friction_tables, *friction_work, stage_time);
    RightHandSides(m, stage_time, friction_tables->lanes);
    if (observer != nullptr) observer->AfterEvaluation(m);
    kernels.stage_increments(m, increments, time_step, n);
  };

  for (;;) {
    console::NoteModelTime(model_time);

    stage_time = model_time;
    for (int i = 1; i <= n; ++i) m.StageFlow[i] = m.SegmentFlow[i];
    evaluate(k.k1);

    stage_time = static_cast<float>(Ext{time_step} * 0.5 + model_time);
    kernels.stage_flows(m, k.k1, 0.5, n);
    evaluate(k.k2);

    stage_time = static_cast<float>(Ext{time_step} * 0.5 + model_time);
    kernels.stage_flows(m, k.k2, 0.5, n);
    evaluate(k.k3);

    stage_time = static_cast<float>(Ext{time_step} + model_time);
    kernels.stage_flows(m, k.k3, 1.0, n);
    evaluate(k.k4);

    kernels.advance_flows(m, k, n);
    // The stage time is still that of stage 4, the step's end.
    if (ValveStopsFlow(m, stage_time)) m.SegmentFlow[n] = 0;

    if (next_sample_time <= model_time && m.SampleCount <= pipesurge::kMaxSamples - 1) {
      next_sample_time = static_cast<float>(Ext{time_step} * steps_per_sample + next_sample_time);
      const int r = ++m.SampleCount;
      m.SampleTime[r] = model_time;
      m.SampleQ1[r] = m.SegmentFlow[1];
      m.SampleQ2[r] = m.SegmentFlow[mid_segment];
      m.SampleQ3[r] = m.SegmentFlow[n];
      m.SampleP1[r] = m.OutletPressure[1];
      m.SampleP2[r] = m.OutletPressure[mid_segment];
      m.SampleP3[r] = m.InletPressure[n];
    }
    if (observer != nullptr) observer->AfterStep(m, stage_time);

    model_time = NextModelTime(model_time, time_step);
    if (RunEnds(model_time, end_time, time_step)) break;
  }
}

}  // namespace solver
