// The run screen: the progress rows 1..12 and the pressure panel rows 13..23.
#include "solver/run_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/console_fakes.h"
#include "console/error.h"
#include "solver/integrate_transient.h"
#include "solver/pressure_panel.h"
#include "solver/progress_screen.h"
#include "solver/solver_fixture.h"
#include "textio/cp866_text.h"

namespace solver {
namespace {

using textio::operator""_cp866;

struct Values {
  Values() {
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
  Values s;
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
  Values s;
  for (int i = 61; i <= 100; ++i) s.p.m.SegmentFlow[i] = 0;
  ProgressScreen(s.p.m, 0, 60, s.screen);
  EXPECT_EQ(s.Cells(7, 65, 7), " 60.000");
  EXPECT_EQ(s.Cells(11, 65, 7), "  0.000");
  EXPECT_EQ(s.Cells(12, 25, 7), " 60.000");
}

TEST(RunScreenTest, AFlowTooLargeForItsPictureTakesTheOverflowForm) {
  Values s;
  s.p.m.SegmentFlow[3] = 1.5f;  // 1500 l/s
  ProgressScreen(s.p.m, 0, 100, s.screen);
  EXPECT_EQ(s.Cells(2, 16, 8), "%1500   ");
  EXPECT_EQ(s.Cells(2, 22, 7), "  4.000");  // the rest of the row moves on
}

TEST(RunScreenTest, ThePanelShowsTheSupplyAndEveryOutletInKilopascals) {
  Values s;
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

// Follows one run twice: the screen drawn at every evaluation and step, and the run screen that
// keeps the values. At the chosen moments the run screen's screen is seen (settled) and must be
// the other one, cell for cell, cursor and colours too; a throw stands for an error that ends
// the run there.
class SideBySide final : public RunObserver {
 public:
  struct Moment {
    int step;        // 1 is the first
    int evaluation;  // 1..4 within the step; 0 after the step
  };
  SideBySide(int16_t segment_count, std::vector<Moment> seen, Moment error = {-1, -1})
      : segment_count_(segment_count),
        lazy_(std::make_unique<RunScreen>(lazy_screen, segment_count)),
        seen_(std::move(seen)),
        error_(error) {}

  void AfterEvaluation(const pipesurge::Model& m) override {
    PressurePanel(m, eager_screen);
    lazy_->AfterEvaluation(m);
    ++evaluation_;
    At({step_ + 1, evaluation_});
  }
  void AfterStep(const pipesurge::Model& m, float step_end_time) override {
    ProgressScreen(m, step_end_time, segment_count_, eager_screen);
    lazy_->AfterStep(m, step_end_time);
    ++step_;
    evaluation_ = 0;
    At({step_, 0});
  }
  // The run is over; what the run screen still owed is drawn as it goes.
  void End() { lazy_.reset(); }

  console::Screen eager_screen, lazy_screen;
  int compared = 0;

 private:
  void At(Moment now) {
    for (const Moment& m : seen_) {
      if (m.step == now.step && m.evaluation == now.evaluation) {
        SCOPED_TRACE("step " + std::to_string(now.step) + ", evaluation " +
                     std::to_string(now.evaluation));
        lazy_screen.Settle();
        EXPECT_EQ(console::ScreenDifference(lazy_screen, eager_screen), "");
        ++compared;
      }
    }
    if (now.step == error_.step && now.evaluation == error_.evaluation) {
      throw console::Error("stopped here");
    }
  }

  int16_t segment_count_;
  std::unique_ptr<RunScreen> lazy_;
  std::vector<Moment> seen_;
  Moment error_;
  int step_ = 0;
  int evaluation_ = 0;
};

TEST(RunScreenTest, SeenAfterAnyNumberOfStepsItIsTheScreenDrawnAtEveryStep) {
  Pipeline p = SurgingPipeline();
  // The first step; after 1, 2, many steps unseen; in the middle of a step, where the panel is
  // newer than the progress rows; the steps around the valve's shutting.
  SideBySide run(p.m.SegmentCount, {{1, 1},
                                    {1, 0},
                                    {2, 0},
                                    {4, 0},
                                    {77, 0},
                                    {78, 2},
                                    {78, 3},
                                    {78, 0},
                                    {499, 4},
                                    {500, 0},
                                    {501, 0},
                                    {700, 1}});
  IntegrateTransient(p.m, p.m.ModelTime, p.m.SegmentCount, &run);
  EXPECT_EQ(run.compared, 12);
  run.End();  // the last step, seen at the end of the run
  EXPECT_EQ(console::ScreenDifference(run.lazy_screen, run.eager_screen), "");
}

TEST(RunScreenTest, AnErrorThatEndsTheRunLeavesTheLastValuesOnTheScreen) {
  // In the middle of a step (the panel of the second evaluation over the rows of the step
  // before) and right after a step, each after a stretch that nobody saw.
  for (const SideBySide::Moment error : {SideBySide::Moment{300, 2}, SideBySide::Moment{450, 0}}) {
    SCOPED_TRACE(error.step);
    Pipeline p = SurgingPipeline();
    SideBySide run(p.m.SegmentCount, {{100, 0}}, error);
    EXPECT_THROW(IntegrateTransient(p.m, p.m.ModelTime, p.m.SegmentCount, &run), console::Error);
    run.End();  // the run screen goes as the error leaves the run
    EXPECT_EQ(console::ScreenDifference(run.lazy_screen, run.eager_screen), "");
    EXPECT_NE(console::RowText(run.lazy_screen, 1), "");
  }
}

}  // namespace
}  // namespace solver
