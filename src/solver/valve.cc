// The gate valve.
#include "solver/valve.h"

#include "model/extended.h"

namespace solver {

using pipesurge::Ext;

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
