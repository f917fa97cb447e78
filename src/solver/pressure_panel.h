// The lower part of the run screen, rows 13 to 23: the supply pressure and the outlet pressure
// of segments 1 to 100, in kPa.
#pragma once

#include <array>

#include "console/screen.h"
#include "model/model.h"
#include "solver/grid_row.h"

namespace solver {

// What the panel shows, as the model holds it after an evaluation, in Pa.
struct PressurePanelValues {
  float supply_pressure;                            // InletPressure(1)
  std::array<float, kGridValues> outlet_pressures;  // OutletPressure(1..100)

  static PressurePanelValues Of(const pipesurge::Model& model);
};

// Always 100 outlet pressures, whatever the segment count. Leaves the colours at 7 on 0 and the
// cursor at the start of row 24.
void PressurePanel(const PressurePanelValues& values, console::Screen& screen);
inline void PressurePanel(const pipesurge::Model& model, console::Screen& screen) {
  PressurePanel(PressurePanelValues::Of(model), screen);
}

}  // namespace solver
