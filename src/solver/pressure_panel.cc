// The pressure panel.
#include "solver/pressure_panel.h"

#include <algorithm>

#include "textio/console_output.h"
#include "textio/cp866_text.h"
#include "textio/thousand_picture.h"

namespace solver {

using textio::operator""_cp866;

// Copies the values out, so a panel drawn later does not depend on what the model holds by then.
PressurePanelValues PressurePanelValues::Of(const pipesurge::Model& m) {
  PressurePanelValues values;
  values.supply_pressure = m.InletPressure[1];
  // Segment numbers start at 1 and the array at 0: segment 1 goes to entry 0, segment 100 to entry
  // 99.
  std::copy_n(&m.OutletPressure[1], kGridValues, values.outlet_pressures.begin());
  return values;
}

void PressurePanel(const PressurePanelValues& values, console::Screen& screen) {
  screen.Locate(13, 50);
  screen.SetColour(console::kRed, console::kBlack);
  textio::PrintItem(screen, "Давление Pa (кПа)="_cp866);
  textio::PrintItem(screen, textio::FormatThousandth(values.supply_pressure, "#####.##"));
  screen.LineEnd();
  // The heading shares row 13 with the supply pressure: its 39 characters fill columns 4 to 42,
  // short of column 50.
  screen.Locate(13, 4);
  textio::PrintItem(screen, "Давления на выходе из отpезков (кПа) : "_cp866);
  screen.LineEnd();
  screen.SetColour(console::kLightGrey, console::kBlack);
  for (int row = 0; row < kGridRows; ++row) {
    screen.Locate(14 + row, 2);
    PrintGridRow<textio::ThousandthInPlace, textio::FormatThousandth>(
        screen, &values.outlet_pressures[kGridColumns * row], "#####.#");
    screen.LineEnd();
  }
}

}  // namespace solver
