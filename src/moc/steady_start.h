// The steady start of a line: the one flow at which the heads that the line's ends hold balance
// the losses of its pipes, fittings and elements, and the heads along its hydraulic grade line.
#pragma once

#include "moc/transient.h"

namespace moc {

struct SteadyFlow {
  double flow = 0;  // m³/s, along the line
  LineState state;
};

// For a line: pipe k runs from node k to node k + 1, the first and the last node hold the ends.
// The flow is found to 10⁻⁹ of itself, the elements as they stand at time 0. Throws
// console::Error with the reason when the network is no such line, when neither end holds a
// head, when no flow up to 1000 m³/s balances the heads, or when the balance jumps across zero
// where a friction law gives way to the next.
SteadyFlow SolveSteadyLine(const Transient& engine);

// SolveSteadyLine, then the engine's start from it.
double StartFromSteadyFlow(Transient& engine, RunObserver* observer = nullptr);

}  // namespace moc
