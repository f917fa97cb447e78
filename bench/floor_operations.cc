#include "floor_operations.h"

#include "floor_streams.h"

namespace bench {
namespace {

using solver::Lanes;

int Groups(int count, int lanes) { return (count + lanes - 1) / lanes; }

struct Scalar {
  using V = double;
  static V Broadcast(double x) { return x; }
  static V Divide(V a, V b) { return a / b; }
  static V Root(V a) { return __builtin_sqrt(a); }
  static double First(V a) { return a; }
};

}  // namespace

FloorCounts CountFloorOperations(int segments, int pieces, int fittings, Lanes lanes,
                                 int64_t evaluations) {
  const int l = solver::LaneCount(lanes);
  FloorCounts c;
  c.evaluations = evaluations;
  // As friction_lanes.h does them: per group of segments the velocity at d_ref and ζ_ref; per
  // group of pieces Re, 64/Re or 68/Re and 0.316/root (which a group takes only where a lane
  // follows the Blasius law: counted here as always taken), and two roots; per group of
  // fittings Re and 150/Re. A division by a constant of the run is a multiplication there.
  c.vector_divisions = 2 * Groups(segments, l) + 3 * Groups(pieces, l) + 2 * Groups(fittings, l);
  c.vector_roots = 2 * Groups(pieces, l);
  // The right-hand sides: the head of each of the segments + 1 nodes.
  c.extended_divisions = segments + 1;
  return c;
}

double DoFloorOperations(const FloorCounts& c, Lanes lanes) {
  switch (lanes) {
    case Lanes::kScalar:
      return RunFloorStreams<Scalar>(c);
    case Lanes::kAvx2:
      return DoFloorOperationsAvx2(c);
    case Lanes::kAvx512:
      return DoFloorOperationsAvx512(c);
  }
  return 0;
}

}  // namespace bench
