// The floor of a run: its divisions and square roots alone, each kind as many times as the run
// does it and in the same registers, with nothing between them but the loads of their operands
// and the stores of their results. No exact implementation of the run's arithmetic can take
// less time on this machine.
#pragma once

#include <cstdint>

#include "solver/lanes_choice.h"

namespace bench {

struct FloorCounts {
  int64_t evaluations = 0;     // of the whole run
  int vector_divisions = 0;    // per evaluation, lane groups of the kernel
  int vector_roots = 0;        // per evaluation
  int extended_divisions = 0;  // per evaluation, x87
};

// The run's counts: the kernel's per lane group of `lanes`, the right-hand sides' x87 ones.
FloorCounts CountFloorOperations(int segments, int pieces, int fittings, solver::Lanes lanes,
                                 int64_t evaluations);

// Does them; returns a value of the results so that none can be left out.
double DoFloorOperations(const FloorCounts& counts, solver::Lanes lanes);

}  // namespace bench
