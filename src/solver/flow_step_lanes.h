// The flows of a Runge-Kutta step, several segments at a time: the kernels that each
// kernels_*.cc builds for its instruction set. Include it only from those files (see lanes.h).
#pragma once

#include <array>
#include <cstdint>

#include "model/model.h"
#include "solver/flow_increments.h"
#include "solver/lanes.h"

namespace solver::lanes {

// increments[i] = FlowDerivative[i]·time_step for segments 1..segment_count. A product of two
// floats is exact in double, as in extended: one rounding, to the float.
template <typename Isa>
void StageIncrementsLanes(pipesurge::Model& m, Increments& increments, float time_step,
                          int segment_count) {
  constexpr int kLanes = Isa::kLanes;
  const int whole = segment_count / kLanes * kLanes;
  for (int i = 1; i < 1 + whole; i += kLanes) {
    Isa::StoreFloats(&increments[i], Isa::LoadFloats(&m.FlowDerivative[i]) * double{time_step});
  }
  for (int i = 1 + whole; i <= segment_count; ++i) {
    increments[i] = static_cast<float>(double{m.FlowDerivative[i]} * time_step);
  }
}

// The stage flows Q + k·share (share 1/2 or 1) for segments 1..segment_count: k/2 is exact, and
// the sum of two floats rounded once is the same float from double as from extended. (Where k/2
// is no float, below the normal floats, the sum is exact in double: had it been rounded, the
// other term would have been more than 2^29 times larger, and k/2 a float.)
template <typename Isa>
void StageFlowsLanes(pipesurge::Model& m, const Increments& increments, double share,
                     int segment_count) {
  constexpr int kLanes = Isa::kLanes;
  const int whole = segment_count / kLanes * kLanes;
  for (int i = 1; i < 1 + whole; i += kLanes) {
    Isa::StoreFloats(&m.StageFlow[i],
                     Isa::LoadFloats(&increments[i]) * share + Isa::LoadFloats(&m.SegmentFlow[i]));
  }
  for (int i = 1 + whole; i <= segment_count; ++i) {
    m.StageFlow[i] = static_cast<float>(double{increments[i]} * share + m.SegmentFlow[i]);
  }
}

// SegmentFlow[i] = AdvancedFlow(...) for segments 1..segment_count.
//
// Each product of two floats is exact in double, as in extended; the four additions round. The
// double is checked as FrictionLosses' approximations are (float_rounding.h), which needs its
// error within a few units of the result: a lane takes it only where no partial sum is larger
// than the result, so that no addition's rounding exceeds a unit of it. That holds wherever the
// step changes the flow by less than the flow itself, which is nearly everywhere; the other
// lanes (a flow that the step turns round or starts from 0) take the extended expression.
template <typename Isa>
void AdvanceFlowsLanes(pipesurge::Model& m, const FlowIncrements& k, int segment_count) {
  constexpr int kLanes = Isa::kLanes;
  const int whole = segment_count / kLanes * kLanes;  // segments in whole groups
  float* const flow = m.SegmentFlow.data();
  std::array<double, pipesurge::kSegmentStorage> advanced;  // segment 1 + e at entry e
  std::array<int64_t, pipesurge::kSegmentStorage> record;   // Take writes the entries Settle reads
  UndecidedLanes<Isa> undecided(record.data());
  for (int e = 0; e < whole; e += kLanes) {
    const int i = 1 + e;
    const D<Isa> after_two = Isa::LoadFloats(&k.k1[i]) * double{kStageWeight1} +
                             Isa::LoadFloats(&k.k2[i]) * double{kStageWeight2};
    const D<Isa> after_three = after_two + Isa::LoadFloats(&k.k3[i]) * double{kStageWeight3};
    const D<Isa> increment = after_three + Isa::LoadFloats(&k.k4[i]) * double{kStageWeight4};
    const D<Isa> approx = increment + Isa::LoadFloats(&flow[i]);
    const D<Isa> size = Abs<Isa>(approx);
    Store<Isa>(&advanced[e],
               undecided.Take(e, approx,
                              (Abs<Isa>(after_two) <= size) & (Abs<Isa>(after_three) <= size) &
                                  (Abs<Isa>(increment) <= size)));
  }
  undecided.Settle(advanced.data(), whole, [&](int e) -> double {
    const int i = 1 + e;
    return AdvancedFlow(flow[i], k.k1[i], k.k2[i], k.k3[i], k.k4[i]);
  });
  for (int e = 0; e < whole; e += kLanes) {
    Isa::StoreFloats(&flow[1 + e], Load<Isa>(&advanced[e]));
  }
  for (int i = 1 + whole; i <= segment_count; ++i) {
    flow[i] = AdvancedFlow(flow[i], k.k1[i], k.k2[i], k.k3[i], k.k4[i]);
  }
}

}  // namespace solver::lanes
