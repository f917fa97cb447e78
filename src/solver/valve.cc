// The gate valve.
#include "solver/valve.h"

#include "model/extended.h"

namespace solver {
namespace {

using pipesurge::Ext;

// The loss coefficient of the shut valve, dimensionless.
constexpr double kShutLossCoefficient = 100000.0;

// From the closing time until the flow through the valve is held at zero, s.
constexpr double kFlowStopDelay = 0.001;

}  // namespace

void SetValveLossCoefficient(pipesurge::Model& m, float stage_time) {
  const int n = m.SegmentCount;
  if (m.ValveClosingTime <= stage_time && m.FittingCount[n] >= 1) {
    m.FittingLossCoefficient[n][m.FittingCount[n]] = static_cast<float>(kShutLossCoefficient);
  }
}

bool ValveStopsFlow(const pipesurge::Model& m, float step_end_time) {
  // The sum is compared unrounded, in extended precision.
  return Ext{m.ValveClosingTime} + kFlowStopDelay <= step_end_time;
}

}  // namespace solver
