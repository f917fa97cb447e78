// One evaluation of the pipeline at a stage: the boundary pressures, one increment of every node
// pressure from the imbalance of the stage flows (mass balance), and the rate of change of every
// segment's flow (momentum balance).
#pragma once

#include "model/extended.h"
#include "model/model.h"
#include "solver/lanes_choice.h"

namespace solver {

// The supply pressure rises linearly from 0 to P100 over PressureRiseTime and stays there; a
// rise time of 0 is a jump to P100 at the start. A study's supply history (the model's
// SupplyHistory, Pa over s) replaces the rise law.
float SupplyPressure(const pipesurge::Model& model, float stage_time);

// Reads StageFlow, SegmentResistance, mu and kws of segments 1..SegmentCount; advances
// OutletPressure in place (inner nodes not below -95700 Pa), rebuilds InletPressure, fills
// FrictionHeadLoss and FlowDerivative. Not idempotent: every call adds one increment to the node
// pressures. The inner nodes' pressures run on the kernel of `lanes`; every choice gives the
// same floats.
void RightHandSides(pipesurge::Model& model, float stage_time, Lanes lanes);

// A node's pressure after one increment from the imbalance of the flows in and out of it.
inline float AdvancedNodePressure(float pressure, float inflow, float outflow, float kws) {
  return static_cast<float>(pipesurge::Ext{pressure} - (pipesurge::Ext{outflow} - inflow) * kws);
}

}  // namespace solver
