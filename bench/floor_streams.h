// The divisions and roots of the floor (floor_operations.h), the vector ones in the registers of
// one instruction set: included by the file built for it.
#pragma once

#include "floor_operations.h"

namespace bench {
namespace {

// Independent operands, as the phases of an evaluation have: a group of divisions or roots
// never waits for another's result. Eight at a time fill the divider's pipeline.
constexpr int kFloorStreams = 8;

// Runs the divisions and roots of each evaluation: the vector ones through `Ops`, and the x87
// divisions of the right-hand sides (a node's pressure by the specific weight) between them, one
// of each kind in turn, so that the floor gains from whatever overlap the processor allows
// between its x87 and vector dividers. (On the processor of the README's figures they do not
// overlap: either kind alone takes half the time of both.) A quotient is kept as a double, as
// cheap a store as any: an 80-bit store alone takes longer than the division.
template <typename Ops>
double RunFloorStreams(const FloorCounts& c) {
  typename Ops::V numerator[kFloorStreams], denominator[kFloorStreams], result[kFloorStreams];
  // As the run's: a float pressure over the extended product g·ρ of two floats, each quotient
  // independent of the others.
  float pressure[kFloorStreams];
  double head[kFloorStreams];
  for (int k = 0; k < kFloorStreams; ++k) {
    numerator[k] = Ops::Broadcast(1.5 + k);
    denominator[k] = Ops::Broadcast(0.75 + k);
    result[k] = Ops::Broadcast(0);
    pressure[k] = 123456.7f * static_cast<float>(k + 1);
    head[k] = 0;
  }
  const long double specific_weight = static_cast<long double>(9.81f) * 1000.0f;
  const int vector_operations = c.vector_divisions + c.vector_roots;
  const int turns =
      vector_operations > c.extended_divisions ? vector_operations : c.extended_divisions;
  for (int64_t e = 0; e < c.evaluations; ++e) {
    for (int j = 0; j < turns; ++j) {
      const int k = j % kFloorStreams;
      if (j < c.extended_divisions) {
        asm volatile("" : "+m"(pressure[k]));  // a pressure the compiler cannot know
        head[k] = static_cast<double>(pressure[k] / specific_weight);
        asm volatile("" : : "m"(head[k]));
      }
      if (j < c.vector_divisions) {
        result[k] = Ops::Divide(numerator[k], denominator[k]);
        asm volatile("" : : "m"(result[k]));
      } else if (j < vector_operations) {
        result[k] = Ops::Root(numerator[k]);
        asm volatile("" : : "m"(result[k]));
      }
    }
  }
  return Ops::First(result[0]) + static_cast<double>(head[0]);
}

}  // namespace

double DoFloorOperationsAvx2(const FloorCounts& counts);
double DoFloorOperationsAvx512(const FloorCounts& counts);

}  // namespace bench
