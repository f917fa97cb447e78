// The inner nodes' pressures after one increment, several nodes at a time: the kernel that each
// kernels_*.cc builds for its instruction set. Include it only from those files (see lanes.h).
#pragma once

#include <array>
#include <cstdint>

#include "model/constants.h"
#include "model/model.h"
#include "solver/lanes.h"
#include "solver/right_hand_sides.h"

namespace solver::lanes {

// Node i's pressure P − (Q[i+1] − Q[i])·kws[i] for i = 2..SegmentCount − 1, each not below
// kLeastNodePressure, stored as the outlet pressure of segment i and the inlet pressure of
// segment i + 1.
//
// The double approximation makes three roundings, the difference of the flows, the increment and
// the new pressure, and is checked as FrictionLosses' are (float_rounding.h). That check needs
// the result's error to stay within a few of its own units, which a subtraction that cancels
// would multiply. So a lane takes its double only where the increment is no larger than the
// result: an increment of the other sign than the pressure, or of at most half of it. Its two
// roundings then add at most two units of the result, and the last one a third. The other lanes
// (a node whose pressure the increment nearly annuls) take the extended expression.
template <typename Isa>
void InnerNodePressuresLanes(pipesurge::Model& m) {
  constexpr int kLanes = Isa::kLanes;
  constexpr int kFirst = 2;  // node 1 has no floor: RightHandSides does it
  const int inner = m.SegmentCount - kFirst;
  const int whole = inner > 0 ? inner / kLanes * kLanes : 0;  // nodes in whole groups
  const float* const q = m.StageFlow.data();
  std::array<double, pipesurge::kSegmentStorage> advanced;  // node kFirst + e at entry e
  std::array<int64_t, pipesurge::kSegmentStorage> record;   // Take writes the entries Settle reads
  UndecidedLanes<Isa> undecided(record.data());
  for (int e = 0; e < whole; e += kLanes) {
    const int i = kFirst + e;
    const D<Isa> increment =
        (Isa::LoadFloats(&q[i + 1]) - Isa::LoadFloats(&q[i])) * Isa::LoadFloats(&m.kws[i]);
    const D<Isa> approx = Isa::LoadFloats(&m.OutletPressure[i]) - increment;
    Store<Isa>(&advanced[e], undecided.Take(e, approx, Abs<Isa>(increment) <= Abs<Isa>(approx)));
  }
  undecided.Settle(advanced.data(), whole, [&](int e) -> double {
    const int i = kFirst + e;
    return AdvancedNodePressure(m.OutletPressure[i], q[i], q[i + 1], m.kws[i]);
  });
  for (int e = 0; e < whole; e += kLanes) {
    const D<Isa> pressure = AtLeast<Isa>(Load<Isa>(&advanced[e]), pipesurge::kLeastNodePressure);
    Isa::StoreFloats(&m.OutletPressure[kFirst + e], pressure);
    Isa::StoreFloats(&m.InletPressure[kFirst + e + 1], pressure);
  }
  for (int i = kFirst + whole; i <= m.SegmentCount - 1; ++i) {
    m.OutletPressure[i] = static_cast<float>(
        AtLeast(AdvancedNodePressure(m.OutletPressure[i], q[i], q[i + 1], m.kws[i]),
                pipesurge::kLeastNodePressure));
    m.InletPressure[i + 1] = m.OutletPressure[i];
  }
}

}  // namespace solver::lanes
