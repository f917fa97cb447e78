// The pressure panel.
#include "solver/pressure_panel.h"

#include "solver/grid_row.h"
#include "textio/console_output.h"
#include "textio/cp866_text.h"
#include "textio/thousand_picture.h"

namespace solver {

using textio::operator""_cp866;

void PressurePanel(const pipesurge::Model& m, console::Screen& screen) {
  screen.Locate(13, 50);
  screen.SetColour(console::kRed, console::kBlack);
  textio::PrintItem(screen, "Давление Pa (кПа)="_cp866);
  textio::PrintItem(screen, textio::FormatThousandth(m.InletPressure[1], "#####.##"));
  screen.LineEnd();
  screen.Locate(13, 4);
  textio::PrintItem(screen, "Давления на выходе из отpезков (кПа) : "_cp866);
  screen.LineEnd();
  screen.SetColour(console::kLightGrey, console::kBlack);
  for (int row = 0; row < 10; ++row) {
    screen.Locate(14 + row, 2);
    PrintGridRow<textio::ThousandthInPlace, textio::FormatThousandth>(
        screen, &m.OutletPressure[10 * row + 1], "#####.#");
    screen.LineEnd();
  }
}

}  // namespace solver
