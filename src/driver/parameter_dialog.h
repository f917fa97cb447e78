// The seven questions of a run, each answer converted to SI units at once.
#pragma once

#include "console/console.h"
#include "model/model.h"

namespace driver {

// Asks at rows 2..5 and 7..9, column 4; sets Gravity to 9.81; leaves the cursor at row 10.
// Every answer is accepted as typed (an answer without a number is 0); only an answer too large
// for a real ends the run.
void RunParameterDialog(pipesurge::Model& model, console::Console& console);

// A density or viscosity of 0 would divide by zero in every step: refused before the run
// starts, with a message saying which answer it was.
void CheckLiquidProperties(const pipesurge::Model& model);

}  // namespace driver
