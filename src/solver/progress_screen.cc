// The progress screen.
#include "solver/progress_screen.h"

#include "solver/grid_row.h"
#include "textio/console_output.h"
#include "textio/cp866_text.h"
#include "textio/thousand_picture.h"

namespace solver {

using pipesurge::Ext;
using textio::operator""_cp866;

void ProgressScreen(const pipesurge::Model& m, float step_end_time, int16_t segment_count,
                    console::Screen& screen) {
  screen.Locate(1, 4);
  screen.SetColour(console::kRed, console::kBlack);
  textio::PrintItem(screen, "PАСХОДЫ В ОТPЕЗКАХ (л/с): "_cp866);
  screen.LineEnd();
  screen.Locate(1, 30);
  screen.SetColour(console::kGreen, console::kBlack);
  textio::PrintItem(screen, " T(c)= ");
  textio::PrintItem(screen, textio::FormatPicture(step_end_time, "##.####"));
  screen.LineEnd();
  // Flows in l/s.
  screen.SetColour(console::kLightGrey, console::kBlack);
  for (int row = 0; row < 10; ++row) {
    screen.Locate(2 + row, 2);
    PrintGridRow<textio::ThousandfoldInPlace, textio::FormatThousandfold>(
        screen, &m.SegmentFlow[10 * row + 1], "###.###");
    screen.LineEnd();
  }
  // The second number is the velocity at the pipeline end, m/s.
  screen.Locate(12, 2);
  const float end_flow = m.SegmentFlow[segment_count];
  textio::PrintItem(screen, " Конец тpубопpовода Q= "_cp866);
  textio::PrintItem(screen, textio::FormatThousandfold(end_flow, "###.###"));
  textio::PrintItem(screen, textio::FormatPicture(Ext{end_flow} / m.FlowArea, "###.###"));
  screen.LineEnd();
}

}  // namespace solver
