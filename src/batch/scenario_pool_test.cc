#include "batch/scenario_pool.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace batch {
namespace {

filesys::ChildCommand Shell(const std::string& script) {
  filesys::ChildCommand command;
  command.program = "/bin/sh";
  command.arguments = {"sh", "-c", script};
  return command;
}

TEST(ScenarioPoolTest, EveryRunIsReportedOnceWithWhatItPrintedAndHowItEnded) {
  std::map<size_t, RunOutcome> outcomes;
  ScenarioPool pool(3);
  const bool all = pool.Run(
      7,
      [](size_t k) {
        return Shell("echo row " + std::to_string(k) + "; echo note >&2; exit " +
                     std::to_string(k % 2));
      },
      [&](size_t k, const RunOutcome& outcome) {
        EXPECT_EQ(outcomes.count(k), 0u);
        outcomes[k] = outcome;
      });
  EXPECT_TRUE(all);
  ASSERT_EQ(outcomes.size(), 7u);
  for (const auto& [k, outcome] : outcomes) {
    EXPECT_EQ(outcome.output, "row " + std::to_string(k) + "\n");
    EXPECT_EQ(outcome.error_output, "note\n");
    EXPECT_EQ(WEXITSTATUS(outcome.wait_status), static_cast<int>(k % 2));
  }
}

TEST(ScenarioPoolTest, NoMoreRunAtATimeThanAllowed) {
  // Each run holds a slot (a file in a scratch folder) while it goes on and counts the others.
  char pattern[] = "/tmp/pipesurge-pool-XXXXXX";
  const std::string folder = ::mkdtemp(pattern);
  int most = 0;
  ScenarioPool pool(2);
  pool.Run(
      6,
      [&](size_t k) {
        const std::string slot = folder + "/" + std::to_string(k);
        return Shell("touch " + slot + "; ls " + folder + " | wc -l; sleep 0.05; rm " + slot);
      },
      [&](size_t, const RunOutcome& outcome) { most = std::max(most, std::stoi(outcome.output)); });
  ::rmdir(folder.c_str());
  EXPECT_EQ(most, 2);
}

TEST(ScenarioPoolTest, AStartThatFailsIsItsRunsOutcome) {
  ScenarioPool pool(1);
  std::vector<int> errors;
  filesys::ChildCommand missing;
  missing.program = "/nonexistent/program";
  missing.arguments = {"program"};
  pool.Run(
      2, [&](size_t k) { return k == 0 ? missing : Shell("true"); },
      [&](size_t, const RunOutcome& outcome) { errors.push_back(outcome.start_error); });
  EXPECT_EQ(errors, (std::vector<int>{ENOENT, 0}));
}

TEST(ScenarioPoolTest, AStopEndsTheRunsGoingOnAndStartsNoMore) {
  int stop[2];
  ASSERT_EQ(::pipe(stop), 0);
  ScenarioPool pool(1);
  pool.StopWhenReadable(stop[0]);
  std::vector<size_t> finished;
  const bool all = pool.Run(
      5,
      [&](size_t k) {
        // The first run ends at once; the stop comes while the second runs, which would take long.
        if (k == 0) return Shell("echo done");
        if (k == 1) {
          const ssize_t put = ::write(stop[1], "x", 1);
          EXPECT_EQ(put, 1);
        }
        return Shell("sleep 30");
      },
      [&](size_t k, const RunOutcome&) { finished.push_back(k); });
  ::close(stop[0]);
  ::close(stop[1]);
  EXPECT_FALSE(all);
  EXPECT_EQ(finished, (std::vector<size_t>{0}));
}

}  // namespace
}  // namespace batch
