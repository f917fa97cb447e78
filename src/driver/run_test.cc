#include "driver/run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "console/error.h"
#include "driver/driver_fixture.h"
#include "textio/cp866_text.h"

namespace driver {
namespace {

using testing::HasSubstr;
using textio::operator""_cp866;

// Remembers the screen each time it is about to be cleared: the phases of a run end in clears.
class ClearRecorder final : public console::ScreenObserver {
 public:
  void OnRowScrolledOff(const console::Screen::Row&) override {}
  void OnBeforeClear(const console::Screen& screen) override { screens.push_back(screen); }
  std::vector<console::Screen> screens;
};

struct FullRun : DriverFixture {
  FullRun()
      : DriverFixture(
            console::ScriptedKeyboard::Lines({"500", "2", "0", "5", "1000", "0.01", "2030"})) {
    AddPlainSegments(100);
    console.screen().set_observer(&clears);
  }
  ClearRecorder clears;
};

TEST(RunProgramTest, PassesThroughEveryPhaseToTheClosingMessage) {
  FullRun f;
  EXPECT_EQ(RunProgram(*f.model, f.files, f.console), 0);

  // Clears: at start, after loading, after the coefficients, after the simulation.
  ASSERT_EQ(f.clears.screens.size(), 4u);
  const console::Screen& loaded = f.clears.screens[1];
  EXPECT_EQ(console::RowText(loaded, 24), "Segment 100    100");

  const console::Screen& dialog = f.clears.screens[2];
  // The 100 coefficient lines from row 10 on scrolled the dialog away.
  EXPECT_EQ(console::RowText(dialog, 1), console::RowText(dialog, 24));
  EXPECT_EQ(console::RowText(dialog, 24), " mu= 1.501665916293859E-002 kws= 80812.09375");

  // 100 pauses of 0.01 s, then 2 s, before the screen is cleared for the run.
  ASSERT_EQ(f.clock.pauses.size(), 101u);
  EXPECT_EQ(f.clock.pauses.back(), std::chrono::seconds(2));

  EXPECT_EQ(f.Row(12), "  " + std::string("PАСЧЕТ ЗАКОНЧЕН"_cp866) + " 0");
  EXPECT_EQ(f.console.screen().cell(12, 3).foreground, 7);
  EXPECT_EQ(f.console.screen().row(), 13);
  EXPECT_EQ(f.model->SegmentCount, 100);
  EXPECT_EQ(f.model->RunSetting[2], static_cast<float>(10.1));
  EXPECT_EQ(f.model->RunSetting[3], static_cast<float>(0.0001));
}

TEST(RunProgramTest, AMissingSegmentFileEndsTheRunBeforeTheFirstQuestion) {
  FullRun f;
  f.files.files.erase("trub57.bas");
  EXPECT_THROW(RunProgram(*f.model, f.files, f.console), console::Error);
  EXPECT_EQ(f.model->P100, 0.0f);
  EXPECT_EQ(f.clears.screens.size(), 1u);
}

TEST(RunProgramTest, AZeroDensityEndsTheRunRightAfterTheDialog) {
  DriverFixture f(console::ScriptedKeyboard::Lines({"500", "2", "0", "5", "0", "0.01", "2030"}));
  f.AddPlainSegments(100);
  try {
    RunProgram(*f.model, f.files, f.console);
    ADD_FAILURE() << "ran";
  } catch (const console::Error& error) {
    EXPECT_THAT(error.what(), HasSubstr("плотность"));
  }
  EXPECT_EQ(f.model->mu[1], 0.0f);
  EXPECT_TRUE(f.clock.pauses.empty());
}

}  // namespace
}  // namespace driver
