// The gate valve at the pipeline end, the last fitting of the last segment. It shuts at once at
// ValveClosingTime: from the stage at that time on its loss coefficient is that of a shut valve,
// and once a step ends a millisecond later the flow through it is held at zero.
//
// What the valve does at a given time is asked here and nowhere else: the friction losses take
// its loss coefficient for each stage, the integration asks after each step whether the flow
// still passes. A study's closure law (the model's Valve, model/study.h) answers the same two
// questions from the stage time; the documented run has none and keeps its instant closure.
#pragma once

#include "model/extended.h"
#include "model/model.h"

namespace solver {

// The loss coefficient of the shut valve, dimensionless.
inline constexpr double kShutLossCoefficient = 100000.0;

// From the closing time until the flow through the valve is held at zero, s.
inline constexpr double kFlowStopDelay = 0.001;

// Gives the valve its loss coefficient for the stage at stage_time, where FrictionLosses reads
// it: FittingLossCoefficient of the last fitting of segment SegmentCount. Until the closing time
// the valve keeps the coefficient of its segment file; once shut it stays shut. A last segment
// without fittings has no valve, and nothing changes.
inline void SetValveLossCoefficient(pipesurge::Model& m, float stage_time) {
  const int n = m.SegmentCount;
  if (m.Valve != nullptr) {
    if (m.FittingCount[n] >= 1) {
      m.FittingLossCoefficient[n][m.FittingCount[n]] =
          static_cast<float>(m.Valve->LossCoefficient(stage_time, kShutLossCoefficient));
    }
    return;
  }
  if (m.ValveClosingTime <= stage_time && m.FittingCount[n] >= 1) {
    m.FittingLossCoefficient[n][m.FittingCount[n]] = static_cast<float>(kShutLossCoefficient);
  }
}

// Whether no flow passes the valve at the end of a step: the integration then sets the flow of
// its last segment to zero, with or without a fitting there to take the coefficient.
inline bool ValveStopsFlow(const pipesurge::Model& m, float step_end_time) {
  // The sum is compared unrounded, in extended precision.
  if (m.Valve != nullptr)
    return pipesurge::Ext{m.Valve->shut_time} + kFlowStopDelay <= step_end_time;
  return pipesurge::Ext{m.ValveClosingTime} + kFlowStopDelay <= step_end_time;
}

}  // namespace solver
