// The kernels built for each instruction set (kernels_*.cc); call the ones that this processor
// runs (lanes_choice.h).
#pragma once

#include "model/model.h"
#include "solver/friction_losses.h"

namespace solver {

// FrictionLosses after the valve's coefficient is set.
void FrictionLossesScalar(pipesurge::Model& model, const FrictionTables& tables,
                          FrictionWork& work);
void FrictionLossesAvx2(pipesurge::Model& model, const FrictionTables& tables, FrictionWork& work);
void FrictionLossesAvx512(pipesurge::Model& model, const FrictionTables& tables,
                          FrictionWork& work);

// The inner nodes' pressures of RightHandSides (nodes 2..SegmentCount − 1).
void InnerNodePressuresScalar(pipesurge::Model& model);
void InnerNodePressuresAvx2(pipesurge::Model& model);
void InnerNodePressuresAvx512(pipesurge::Model& model);

}  // namespace solver
