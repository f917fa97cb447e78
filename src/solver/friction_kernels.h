// The kernel of FrictionLosses built for each instruction set (friction_lanes_*.cc); call the
// one that this processor runs (lanes_choice.h). The valve's coefficient must be set already.
#pragma once

#include "model/model.h"
#include "solver/friction_losses.h"

namespace solver {

void FrictionLossesScalar(pipesurge::Model& model, const FrictionTables& tables,
                          FrictionWork& work);
void FrictionLossesAvx2(pipesurge::Model& model, const FrictionTables& tables, FrictionWork& work);
void FrictionLossesAvx512(pipesurge::Model& model, const FrictionTables& tables,
                          FrictionWork& work);

}  // namespace solver
