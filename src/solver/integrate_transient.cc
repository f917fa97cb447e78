// The integration driver.
#include "solver/integrate_transient.h"

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "console/error.h"
#include "console/fault_trap.h"
#include "model/extended.h"
#include "solver/friction_losses.h"
#include "solver/progress_screen.h"
#include "solver/right_hand_sides.h"

namespace solver {
namespace {

using pipesurge::Ext;
using pipesurge::Model;

using Increments = std::array<float, pipesurge::kSegmentStorage>;

constexpr int kStepsPerSample = 100;
constexpr int kHighestSegmentCount = pipesurge::kSegmentStorage - 1;

}  // namespace

void IntegrateTransient(Model& m, float& ModelTime, const int16_t& segment_count,
                        const RunView& view) {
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
  Increments K1{}, K2{}, K3{}, K4{};

  const int16_t MidSegment = static_cast<int16_t>(std::nearbyint(n / 2.0));
  float NextSampleTime = 0;
  m.SampleCount = 0;
  const float StageWeight1 = static_cast<float>(1.0 / 6.0);
  const float StageWeight2 = static_cast<float>(2.0 / 6.0);
  const float StageWeight3 = static_cast<float>(2.0 / 6.0);
  const float StageWeight4 = static_cast<float>(1.0 / 6.0);
  ModelTime = m.RunSetting[1];
  const float EndTime = m.RunSetting[2];
  const float TimeStep = m.RunSetting[3];

  float StageTime = 0;
  auto evaluate = [&](Increments& k) {
    FrictionLosses(m, *friction_tables, *friction_work, StageTime);
    RightHandSides(m, StageTime, view.screen);
    for (int i = 1; i <= n; ++i) k[i] = static_cast<float>(Ext{m.FlowDerivative[i]} * TimeStep);
  };

  for (;;) {
    console::NoteModelTime(ModelTime);

    StageTime = ModelTime;
    for (int i = 1; i <= n; ++i) m.StageFlow[i] = m.SegmentFlow[i];
    evaluate(K1);

    StageTime = static_cast<float>(Ext{TimeStep} * 0.5 + ModelTime);
    for (int i = 1; i <= n; ++i) {
      m.StageFlow[i] = static_cast<float>(Ext{K1[i]} * 0.5 + m.SegmentFlow[i]);
    }
    evaluate(K2);

    StageTime = static_cast<float>(Ext{TimeStep} * 0.5 + ModelTime);
    for (int i = 1; i <= n; ++i) {
      m.StageFlow[i] = static_cast<float>(Ext{K2[i]} * 0.5 + m.SegmentFlow[i]);
    }
    evaluate(K3);

    StageTime = static_cast<float>(Ext{TimeStep} + ModelTime);
    for (int i = 1; i <= n; ++i) m.StageFlow[i] = static_cast<float>(Ext{K3[i]} + m.SegmentFlow[i]);
    evaluate(K4);

    for (int i = 1; i <= n; ++i) {
      m.SegmentFlow[i] = static_cast<float>(Ext{K1[i]} * StageWeight1 + Ext{K2[i]} * StageWeight2 +
                                            Ext{K3[i]} * StageWeight3 + Ext{K4[i]} * StageWeight4 +
                                            m.SegmentFlow[i]);
    }
    // The valve has had a millisecond at its closed loss coefficient: the flow through it stops.
    if (Ext{m.ValveClosingTime} + 0.001 <= StageTime) m.SegmentFlow[n] = 0;

    if (view.screen != nullptr) ProgressScreen(m, StageTime, segment_count, *view.screen);

    if (NextSampleTime <= ModelTime && m.SampleCount <= pipesurge::kMaxSamples - 1) {
      NextSampleTime = static_cast<float>(Ext{TimeStep} * kStepsPerSample + NextSampleTime);
      const int r = ++m.SampleCount;
      m.SampleTime[r] = ModelTime;
      m.SampleQ1[r] = m.SegmentFlow[1];
      m.SampleQ2[r] = m.SegmentFlow[MidSegment];
      m.SampleQ3[r] = m.SegmentFlow[n];
      m.SampleP1[r] = m.OutletPressure[1];
      m.SampleP2[r] = m.OutletPressure[MidSegment];
      m.SampleP3[r] = m.InletPressure[n];
    }
    if (view.watcher != nullptr) view.watcher->AfterStep(m, StageTime);

    ModelTime = static_cast<float>(Ext{TimeStep} + ModelTime);
    if (Ext{EndTime} - Ext{TimeStep} * 0.01 < ModelTime) break;
  }
}

}  // namespace solver
