// The table of the kernels (kernels.h) for one instruction set's tag: what each kernels_*.cc
// builds. Include it only from those files (see lanes.h).
#pragma once

#include "solver/flow_step_lanes.h"
#include "solver/friction_lanes.h"
#include "solver/kernels.h"
#include "solver/node_pressure_lanes.h"

namespace solver::lanes {

template <typename Isa>
constexpr Kernels KernelTable() {
  return Kernels{
      .friction_losses = FrictionLossesLanes<Isa>,
      .inner_node_pressures = InnerNodePressuresLanes<Isa>,
      .stage_increments = StageIncrementsLanes<Isa>,
      .stage_flows = StageFlowsLanes<Isa>,
      .advance_flows = AdvanceFlowsLanes<Isa>,
  };
}

}  // namespace solver::lanes
