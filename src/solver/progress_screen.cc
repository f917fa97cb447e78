// The progress screen.
#include "solver/progress_screen.h"

#include <algorithm>

#include "textio/console_output.h"
#include "textio/cp866_text.h"
#include "textio/thousand_picture.h"

namespace solver {

using pipesurge::Ext;
using textio::operator""_cp866;

ProgressValues ProgressValues::Of(const pipesurge::Model& m, float step_end_time,
                                  int16_t segment_count) {
  ProgressValues values;
  values.step_end_time = step_end_time;
  std::copy_n(&m.SegmentFlow[1], kGridValues, values.flows.begin());
  values.end_flow = m.SegmentFlow[segment_count];
  values.flow_area = m.FlowArea;
  return values;
}

void ProgressScreen(const ProgressValues& values, console::Screen& screen) {
  screen.Locate(1, 4);
  screen.SetColour(console::kRed, console::kBlack);
  textio::PrintItem(screen, "PАСХОДЫ В ОТPЕЗКАХ (л/с): "_cp866);
  screen.LineEnd();
  screen.Locate(1, 30);
  screen.SetColour(console::kGreen, console::kBlack);
  textio::PrintItem(screen, " T(c)= ");
  textio::PrintItem(screen, textio::FormatPicture(values.step_end_time, "##.####"));
  screen.LineEnd();
  // Flows in l/s.
  screen.SetColour(console::kLightGrey, console::kBlack);
  for (int row = 0; row < kGridRows; ++row) {
    screen.Locate(2 + row, 2);
    PrintGridRow<textio::ThousandfoldInPlace, textio::FormatThousandfold>(
        screen, &values.flows[kGridColumns * row], "###.###");
    screen.LineEnd();
  }
  // The second number is the velocity at the pipeline end, m/s.
  screen.Locate(12, 2);
  textio::PrintItem(screen, " Конец тpубопpовода Q= "_cp866);
  textio::PrintItem(screen, textio::FormatThousandfold(values.end_flow, "###.###"));
  textio::PrintItem(screen,
                    textio::FormatPicture(Ext{values.end_flow} / values.flow_area, "###.###"));
  screen.LineEnd();
}

}  // namespace solver
