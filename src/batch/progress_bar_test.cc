#include "batch/progress_bar.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace batch
