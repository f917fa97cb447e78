// The kernels built for each instruction set (kernels_*.cc); call the ones that this processor
// runs (lanes_choice.h).
#pragma once

#include "model/model.h"
#include "solver/flow_increments.h"
#include "solver/friction_losses.h"
#include "solver/lanes_choice.h"

namespace solver {

struct Kernels {
  // FrictionLosses after the valve's coefficient is set.
  void (*friction_losses)(pipesurge::Model& model, const FrictionTables& tables,
                          FrictionWork& work);
  // The inner nodes' pressures of RightHandSides (nodes 2..SegmentCount − 1).
  void (*inner_node_pressures)(pipesurge::Model& model);
  // A stage's increments, the next stage's flows and the new flows of a Runge-Kutta step,
  // segments 1..segment_count.
  void (*stage_increments)(pipesurge::Model& model, Increments& increments, float time_step,
                           int segment_count);
  void (*stage_flows)(pipesurge::Model& model, const Increments& increments, double share,
                      int segment_count);
  void (*advance_flows)(pipesurge::Model& model, const FlowIncrements& k, int segment_count);
};

extern const Kernels kScalarKernels;
extern const Kernels kAvx2Kernels;
extern const Kernels kAvx512Kernels;

inline const Kernels& KernelsOf(Lanes lanes) {
  switch (lanes) {
    case Lanes::kAvx2:
      return kAvx2Kernels;
    case Lanes::kAvx512:
      return kAvx512Kernels;
    case Lanes::kScalar:
      break;
  }
  return kScalarKernels;
}

}  // namespace solver
