// A run that starts from the steady flow of the open line instead of from rest.
#pragma once

#include "model/model.h"

namespace solver {

// Sets every segment's flow to the one flow Q at which the supply pressure of time 0 balances
// P200, the elevation differences and the friction and fitting losses at Q (the valve as its law
// has it at time 0), and the node pressures along that hydraulic grade line. Q is found by
// bisection on the head balance, which falls as Q grows. Throws console::Error when no flow up to
// a bound balances the head, or when the grade line falls below the liquid's floor at a node.
void StartFromSteadyFlow(pipesurge::Model& model);

}  // namespace solver
