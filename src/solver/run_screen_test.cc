// The run screen: the progress rows 1..12 and the pressure panel rows 13..23.
#include <gtest/gtest.h>

#include <string>

#include "console/console_fakes.h"
#include "solver/pressure_panel.h"
#include "solver/progress_screen.h"
#include "solver/solver_fixture.h"
#include "textio/cp866_text.h"

namespace solver {
namespace {

using textio::operator""_cp866;

struct RunScreen {
  RunScreen() {
    for (int i = 1; i <= 100; ++i) {
      p.m.SegmentFlow[i] = static_cast<float>(i * 0.001);  // i l/s
      p.m.OutletPressure[i] = static_cast<float>(i * 1000 + 50);
    }
    p.m.InletPressure[1] = 812345;
    p.m.FlowArea = 0.5f;
  }
  std::string Cells(int row, int column, int count) const {
    return screen.RowBytes(row).substr(static_cast<size_t>(column - 1), static_cast<size_t>(count));
  }
  int Foreground(int row, int column) const { return screen.cell(row, column).foreground; }

  Pipeline p{100};
  console::Screen screen;
};

TEST(RunScreenTest, TheProgressRowsHoldTheTimeAndAGridOfTheFlows) {
  RunScreen s;
  s.screen.SetColour(4, 0);  // as the pressure panel might leave it
  ProgressScreen(s.p.m, 1.25f, 100, s.screen);
  EXPECT_EQ(s.Cells(1, 4, 26), std::string("PАСХОДЫ В ОТPЕЗКАХ (л/с): "_cp866));
  EXPECT_EQ(s.Cells(1, 30, 14), " T(c)=  1.2500");
  EXPECT_EQ(s.Foreground(1, 4), 4);
  EXPECT_EQ(s.Foreground(1, 30), 2);
  EXPECT_EQ(s.Cells(2, 1, 15), "   1.000  2.000");
  EXPECT_EQ(s.Cells(2, 65, 8), " 10.000 ");
  EXPECT_EQ(s.Cells(11, 2, 7), " 91.000");
  EXPECT_EQ(s.Cells(11, 65, 7), "100.000");
  EXPECT_EQ(s.Foreground(2, 2), 7);
  EXPECT_EQ(s.Foreground(11, 71), 7);
  // The end of the line: 100 l/s and 0.2 m/s through 0.5 m².
  EXPECT_EQ(s.Cells(12, 2, 37), std::string(" Конец тpубопpовода Q= 100.000  0.200"_cp866));
  EXPECT_EQ(s.screen.row(), 13);
}

TEST(RunScreenTest, FewerSegmentsStillFillTheGridAndTheEndRowFollowsTheCount) {
  RunScreen s;
  for (int i = 61; i <= 100; ++i) s.p.m.SegmentFlow[i] = 0;
  ProgressScreen(s.p.m, 0, 60, s.screen);
  EXPECT_EQ(s.Cells(7, 65, 7), " 60.000");
  EXPECT_EQ(s.Cells(11, 65, 7), "  0.000");
  EXPECT_EQ(s.Cells(12, 25, 7), " 60.000");
}

TEST(RunScreenTest, AFlowTooLargeForItsPictureTakesTheOverflowForm) {
  RunScreen s;
  s.p.m.SegmentFlow[3] = 1.5f;  // 1500 l/s
  ProgressScreen(s.p.m, 0, 100, s.screen);
  EXPECT_EQ(s.Cells(2, 16, 8), "%1500   ");
  EXPECT_EQ(s.Cells(2, 22, 7), "  4.000");  // the rest of the row moves on
}

TEST(RunScreenTest, ThePanelShowsTheSupplyAndEveryOutletInKilopascals) {
  RunScreen s;
  s.p.m.OutletPressure[37] = -95700;
  s.p.m.OutletPressure[100] = 300000;
  PressurePanel(s.p.m, s.screen);
  EXPECT_EQ(s.Cells(13, 4, 39), std::string("Давления на выходе из отpезков (кПа) : "_cp866));
  EXPECT_EQ(s.Cells(13, 50, 26), std::string("Давление Pa (кПа)=  812.35"_cp866));
  EXPECT_EQ(s.Foreground(13, 4), 4);
  EXPECT_EQ(s.Foreground(13, 75), 4);
  EXPECT_EQ(s.Cells(14, 2, 14), "    1.1    2.1");  // 1.05 kPa rounds half up
  EXPECT_EQ(s.Cells(17, 44, 7), "  -95.7");
  EXPECT_EQ(s.Cells(23, 65, 7), "  300.0");
  EXPECT_EQ(s.Foreground(14, 2), 7);
  EXPECT_EQ(s.screen.row(), 24);
  EXPECT_EQ(s.screen.column(), 1);
  EXPECT_EQ(s.screen.foreground(), 7);
  EXPECT_EQ(s.screen.background(), 0);
}

}  // namespace
}  // namespace solver
