#include "driver/run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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
  void OnRowScrolledOff(const console::Screen&) override {}
  void OnBeforeClear(const console::Screen& screen) override { screens.push_back(screen); }
  std::vector<console::Screen> screens;
};

// The result files go to the current folder: each run gets a scratch one.
class InScratchFolder {
 public:
  InScratchFolder() {
    char pattern[] = "/tmp/pipesurge-run-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    std::filesystem::current_path(folder_);
  }
  ~InScratchFolder() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }
  static int LineCount(const char* name) {
    std::ifstream file(name, std::ios::binary);
    int lines = 0;
    for (std::string line; std::getline(file, line);) ++lines;
    return lines;
  }

 private:
  std::filesystem::path previous_ = std::filesystem::current_path();
  std::filesystem::path folder_;
};

struct FullRun : DriverFixture {
  FullRun()
      : DriverFixture(
            console::ScriptedKeyboard::Lines({"500", "2", "0", "5", "1000", "0.01", "2030"})) {
    AddPlainSegments(100);
    console.screen().set_observer(&clears);
  }
  InScratchFolder scratch;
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

  // The run screen stays until the result files are written, then the closing message.
  const console::Screen& run_screen = f.clears.screens[3];
  EXPECT_EQ(console::RowText(run_screen, 1),
            "   " + std::string("PАСХОДЫ В ОТPЕЗКАХ (л/с):  T(c)= 10.1000"_cp866));
  EXPECT_EQ(InScratchFolder::LineCount("REZULT.BAS"), 101);
  EXPECT_EQ(InScratchFolder::LineCount("AUDAR.BAS"), 1011);
  EXPECT_EQ(f.Row(12), "  " + std::string("PАСЧЕТ ЗАКОНЧЕН"_cp866) + " 10.10003757476807");
  EXPECT_EQ(f.console.screen().cell(12, 3).foreground, 7);
  EXPECT_EQ(f.console.screen().row(), 13);
  EXPECT_EQ(f.model->SegmentCount, 100);
  EXPECT_EQ(f.model->RunSetting[2], static_cast<float>(10.1));
  EXPECT_EQ(f.model->RunSetting[3], static_cast<float>(0.0001));
}

TEST(RunProgramTest, AResultFileThatCannotBeWrittenEndsTheRunWithoutTheClosingMessage) {
  FullRun f;
  std::filesystem::create_directories("AUDAR.BAS/in the way");
  try {
    RunProgram(*f.model, f.files, f.console);
    ADD_FAILURE() << "ran";
  } catch (const console::Error& error) {
    EXPECT_THAT(error.what(), HasSubstr("AUDAR.BAS"));
  }
  // Cleared at start, after loading and after the coefficients; not for the closing message.
  EXPECT_EQ(f.clears.screens.size(), 3u);
  EXPECT_FALSE(std::filesystem::exists("REZULT.BAS"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);  // no temporaries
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
