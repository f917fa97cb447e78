// The lower part of the run screen, rows 13 to 23: the supply pressure and the outlet pressure
// of segments 1 to 100, in kPa.
#pragma once

#include "console/screen.h"
#include "model/model.h"

namespace solver {

// Always 100 outlet pressures, whatever the segment count. Leaves the colours at 7 on 0 and the
// cursor at the start of row 24.
void PressurePanel(const pipesurge::Model& model, console::Screen& screen);

}  // namespace solver
