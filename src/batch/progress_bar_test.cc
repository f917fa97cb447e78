#include "batch/progress_bar.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "console/console_fakes.h"

namespace batch {
namespace {

int Columns(const std::string& utf8) {
  int columns = 0;
  for (const char c : utf8) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return columns;
}

// A line one column too wide wraps on the terminal, and each redraw then starts a new line.
TEST(ProgressLineTest, FillsTheBarAndAlwaysHasTheSameWidth) {
  const std::string where = "model time 4.52 of 10.10 s";
  const std::string wide(80, 'x');
  const std::pair<std::string, std::string> cases[] = {
      {ProgressLine(0, where, -1), "[....................] " + where + ", left …"},
      {ProgressLine(0.5, where, 2.4), "[##########..........] " + where + ", left ≈ 2 s"},
      {ProgressLine(1.2, where, 3725), "[####################] " + where + ", left ≈ 62 min 05 s"},
      {ProgressLine(0.25, "scenarios: " + wide, 1), "[#####...............] scenarios: xxx"},
  };
  for (const auto& [line, start] : cases) {
    EXPECT_THAT(line, testing::StartsWith(start));
    EXPECT_EQ(Columns(line), kProgressColumns) << line;
  }
  EXPECT_EQ(Columns(BlankProgressLine()), kProgressColumns + 2);
}

// A log or a pipe gets a plain line every five seconds, none in the first five: a short run
// says nothing there.
TEST(ProgressLogTest, APlainLineEveryIntervalAndNoneBeforeTheFirst) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  console::FakeClock clock;
  ProgressLog log(pipe_ends[1], clock);
  RunProgress progress(log, 0, 600);
  const auto model = std::make_unique<pipesurge::Model>();
  const auto steps_to = [&](float time) {
    for (int k = 0; k < 128; ++k) progress.AfterStep(*model, time);
  };
  using std::chrono::milliseconds;
  steps_to(1);
  clock.now += milliseconds(4999);
  steps_to(2);
  clock.now += milliseconds(1);
  steps_to(12.4f);
  clock.now += milliseconds(4999);
  steps_to(20);
  clock.now += milliseconds(1);
  steps_to(300);
  ::close(pipe_ends[1]);
  std::string written(256, '\0');
  written.resize(static_cast<size_t>(::read(pipe_ends[0], written.data(), written.size())));
  ::close(pipe_ends[0]);
  EXPECT_EQ(written,
            "pipesurge-batch: 12.4 s of 600 s computed (2 %)\n"
            "pipesurge-batch: 300.0 s of 600 s computed (50 %)\n");
  EXPECT_EQ(SweepLogLine(3, 18), "3 of 18 scenarios done (16 %)");
}

}  // namespace
}  // namespace batch
