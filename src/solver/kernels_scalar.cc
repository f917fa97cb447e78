// The kernels one entry at a time, for any x86-64 processor.
#include <cmath>

#include "solver/flow_step_lanes.h"
#include "solver/friction_lanes.h"
#include "solver/kernels.h"
#include "solver/node_pressure_lanes.h"

namespace solver {
namespace {

struct Scalar {
  static constexpr int kLanes = LaneCount(Lanes::kScalar);
  using D = lanes::D<Scalar>;
  using Mask = lanes::Mask<Scalar>;
  static D Sqrt(D x) { return D{std::sqrt(x[0])}; }
  static D RoundToFloat(D x) { return D{static_cast<float>(x[0])}; }
  static D Gather(const double* base, Mask index) { return D{base[index[0]]}; }
  static D LoadFloats(const float* from) { return D{*from}; }
  static void StoreFloats(float* to, D x) { *to = static_cast<float>(x[0]); }
  static void Scatter(double* base, Mask index, D x) { base[index[0]] = x[0]; }
  static bool Any(Mask mask) { return mask[0] != 0; }
};

}  // namespace

const Kernels kScalarKernels = {
    .friction_losses = lanes::FrictionLossesLanes<Scalar>,
    .inner_node_pressures = lanes::InnerNodePressuresLanes<Scalar>,
    .stage_increments = lanes::StageIncrementsLanes<Scalar>,
    .stage_flows = lanes::StageFlowsLanes<Scalar>,
    .advance_flows = lanes::AdvanceFlowsLanes<Scalar>,
};

}  // namespace solver
