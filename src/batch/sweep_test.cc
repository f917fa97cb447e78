#include "batch/sweep.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "batch/option_values.h"

namespace batch {
namespace {

using testing::ElementsAre;

std::vector<SweepAxis> Axes() {
  return {{static_cast<int>(driver::Parameter::kValveClosingTime), {"5", "7.3"}},
          {static_cast<int>(driver::Parameter::kP100), {"700", "800", "9e2"}}};
}

TEST(SweepTest, EveryCombinationTheFirstAxisSlowestNamedInTheOrderGiven) {
  std::vector<std::string> folders;
  for (const Scenario& s : Scenarios(Axes())) folders.push_back(s.folder);
  EXPECT_THAT(folders,
              ElementsAre("close=5,p100=700", "close=5,p100=800", "close=5,p100=9e2",
                          "close=7.3,p100=700", "close=7.3,p100=800", "close=7.3,p100=9e2"));
  // The values passed the number check; nothing else reaches a folder name.
  for (const std::string& folder : folders) {
    EXPECT_EQ(folder.find_first_not_of("abcdefghijklmnopqrstuvwxyzE0123456789.+-=,"),
              std::string::npos);
  }
}

TEST(SweepTest, AScenarioRunsWithTheSweepsOptionsItsValuesAndItsOwnFolder) {
  Options options;
  options.dir = "line";
  options.answers_file = "a.txt";
  options.parameters[static_cast<int>(driver::Parameter::kDensity)] = "850";
  options.csv = true;
  options.sweep = Axes();
  options.jobs = 2;
  const Scenario scenario = Scenarios(options.sweep)[4];
  EXPECT_THAT(
      ScenarioArguments(options, scenario),
      ElementsAre("--dir", "line", "--answers", "a.txt", "--density", "850", "--csv", "--close",
                  "7.3", "--p100", "800", "--out", "line/close=7.3,p100=800", "--summary"));
  options.out = "study/";
  EXPECT_THAT(ScenarioArguments(options, scenario), testing::Contains("study/close=7.3,p100=800"));
}

TEST(SweepTest, AFailedRunIsKnownByItsMessageOrByHowItEnded) {
  const int exited_1 = 1 << 8;
  EXPECT_EQ(
      FailureStatus(exited_1, "==1==ASan noise\npipesurge-batch: trub57.bas: файл не найден\n"),
      "trub57.bas: файл не найден");
  EXPECT_EQ(FailureStatus(exited_1, ""), "the run ended with status 1");
  EXPECT_EQ(FailureStatus(SIGKILL, "partial"), "the run was ended by signal 9 (Killed)");
}

}  // namespace
}  // namespace batch
