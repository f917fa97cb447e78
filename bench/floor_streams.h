// The vector divisions and roots of the floor (floor_operations.h) in the registers of one
// instruction set: included by the file built for it.
#pragma once

#include "floor_operations.h"

namespace bench {
namespace {

// Independent operands, as the phases of an evaluation have: a group of divisions or roots
// never waits for another's result. Eight at a time fill the divider's pipeline.
constexpr int kFloorStreams = 8;

// Runs `divisions` and `roots` operations per evaluation through `Ops`.
template <typename Ops>
double RunFloorStreams(const FloorCounts& c) {
  typename Ops::V numerator[kFloorStreams], denominator[kFloorStreams], result[kFloorStreams];
  for (int k = 0; k < kFloorStreams; ++k) {
    numerator[k] = Ops::Broadcast(1.5 + k);
    denominator[k] = Ops::Broadcast(0.75 + k);
    result[k] = Ops::Broadcast(0);
  }
  for (int64_t e = 0; e < c.evaluations; ++e) {
    for (int d = 0; d < c.vector_divisions; ++d) {
      const int k = d % kFloorStreams;
      result[k] = Ops::Divide(numerator[k], denominator[k]);
      asm volatile("" : : "m"(result[k]));
    }
    for (int r = 0; r < c.vector_roots; ++r) {
      const int k = r % kFloorStreams;
      result[k] = Ops::Root(numerator[k]);
      asm volatile("" : : "m"(result[k]));
    }
  }
  return Ops::First(result[0]);
}

}  // namespace

double DoFloorOperationsAvx2(const FloorCounts& counts);
double DoFloorOperationsAvx512(const FloorCounts& counts);

}  // namespace bench
