#include "batch/job_script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/error.h"
#include "filesys/child_process.h"

namespace batch {
namespace {

std::string Read(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The script is run by bash as a node runs it, with printf standing in for the program: every
// argument must come through as it was, whatever a shell would make of it.
TEST(JobScriptTest, EveryArgumentReachesTheRunAsItWasAndTheTaskLeavesItsStatusLast) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("job_script_test." + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "it's $HOME");
  const std::vector<std::string> awkward = {"it's", "two  words", "$HOME", "`id`",   "$(id)",
                                            "a\\b", "\"q\"",      "*",     "~",      "-n",
                                            "x\ny", "';'",        "%s",    "a'\\''b"};
  JobScriptInput input;
  input.program = "/usr/bin/printf";
  input.working_folder = folder;
  input.task_folder = "it's $HOME";
  input.request.sbatch_arguments = {"--comment=a \"b\""};
  input.sweep_arguments = {"%s\\0", "first"};
  input.scenario_arguments = {{"zero"}, awkward};
  const std::string script = JobScript(input);
  std::ofstream(folder / "job.sbatch") << script;

  auto run_task = [&](const char* task) {
    ::setenv("SLURM_ARRAY_TASK_ID", task, 1);
    filesys::ChildCommand command;
    command.program = "/bin/bash";
    command.arguments = {"bash", (folder / "job.sbatch").string()};
    command.folder = folder;
    command.capture_output = true;
    filesys::Child child;
    EXPECT_EQ(filesys::StartChild(command, child), 0);
    ::close(child.output_fd);
    ::close(child.error_fd);
    const int status = filesys::WaitForChild(child.pid);
    ::unsetenv("SLURM_ARRAY_TASK_ID");
    return status;
  };
  EXPECT_EQ(run_task("1"), 0);
  std::string expected = std::string("first") + '\0';
  for (const std::string& argument : awkward) expected += argument + '\0';
  EXPECT_EQ(Read(folder / "it's $HOME" / "1.row"), expected);
  EXPECT_EQ(Read(folder / "it's $HOME" / "1.status"), "0\n");
  EXPECT_FALSE(std::filesystem::exists(folder / "it's $HOME" / "1.status.new"));

  // A task index the sweep has no scenario for runs nothing and records nothing.
  EXPECT_NE(run_task("7"), 0);
  EXPECT_FALSE(std::filesystem::exists(folder / "it's $HOME" / "7.status"));
  std::filesystem::remove_all(folder);

  EXPECT_THAT(script, testing::HasSubstr("\n#SBATCH --array=\"0-1\"\n"));
  EXPECT_THAT(script, testing::HasSubstr("\n#SBATCH \"--comment=a \\\"b\\\"\"\n"));
}

// A task runs its scenarios in turn, each leaving its files under its own index; the array holds
// only as many tasks as the bundles need, the last one short.
TEST(JobScriptTest, ATaskRunsItsBundleOfScenariosEachLeavingItsOwnFiles) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("job_script_bundle." + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "tasks");
  JobScriptInput input;
  input.program = "/bin/sh";
  input.working_folder = folder;
  input.task_folder = "tasks";
  input.sweep_arguments = {"-c", "echo \"$0\"; exit \"$1\""};
  input.scenario_arguments = {{"s0", "0"}, {"s1", "0"}, {"s2", "3"}, {"s3", "0"}, {"s4", "0"}};
  input.per_task = 2;
  const std::string script = JobScript(input);
  EXPECT_THAT(script, testing::HasSubstr("\n#SBATCH --array=\"0-2\"\n"));
  std::ofstream(folder / "job.sbatch") << script;

  auto run_task = [&](const char* task) {
    filesys::ChildCommand command;
    command.program = "/usr/bin/env";
    command.arguments = {"env", std::string("SLURM_ARRAY_TASK_ID=") + task, "/bin/bash",
                         (folder / "job.sbatch").string()};
    command.folder = folder;
    command.capture_output = true;
    filesys::Child child;
    EXPECT_EQ(filesys::StartChild(command, child), 0);
    ::close(child.output_fd);
    ::close(child.error_fd);
    return filesys::WaitForChild(child.pid);
  };
  EXPECT_EQ(run_task("1"), 0);
  EXPECT_EQ(Read(folder / "tasks" / "2.row"), "s2\n");
  EXPECT_EQ(Read(folder / "tasks" / "2.status"), "3\n");
  EXPECT_EQ(Read(folder / "tasks" / "3.row"), "s3\n");
  EXPECT_EQ(Read(folder / "tasks" / "3.status"), "0\n");
  EXPECT_FALSE(std::filesystem::exists(folder / "tasks" / "1.status"));
  EXPECT_FALSE(std::filesystem::exists(folder / "tasks" / "4.status"));
  EXPECT_EQ(run_task("02"), 0);  // as a number, not the octal of a shell
  EXPECT_EQ(Read(folder / "tasks" / "4.row"), "s4\n");
  for (const char* beyond : {"3", "", "x", "99999999999999999999"}) {
    EXPECT_NE(run_task(beyond), 0) << beyond;
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "tasks" / "0.status"));
  std::filesystem::remove_all(folder);
}

// The default bundle lasts a minute at the fast step; a bundle never holds less than one
// scenario or more than the sweep has.
TEST(JobScriptTest, TheDefaultBundleMakesATaskOfAMinute) {
  const struct {
    size_t scenarios;
    uint64_t steps;
    size_t per_task;
  } cases[] = {
      {16, 16 * 100'936ull, 16},       // the documented run: 0.3 s each, one task
      {1000, 1000 * 100'936ull, 199},  // 60 s / 0.302808 s, rounded up
      {10, 10 * 20'000'000ull, 1},     // a minute each already
      {10, 10 * 100'000'000ull, 1},    // longer still
      {4, 0, 4},                       // runs of no step
      {3, 3 * 10'000'000ull, 2},       // 30 s each
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DefaultScenariosPerTask(c.scenarios, c.steps), c.per_task) << c.steps;
  }
  EXPECT_EQ(TaskCount(16, 16), 1u);
  EXPECT_EQ(TaskCount(1000, 199), 6u);
  EXPECT_EQ(TaskCount(5, 2), 3u);
}

TEST(JobScriptTest, TheArrayNamesItsTasksInRuns) {
  const struct {
    std::vector<size_t> tasks;
    int limit;
    const char* spec;
  } cases[] = {
      {{0, 1, 2, 3}, 0, "0-3"},
      {{0, 1, 2, 3}, 2, "0-3%2"},
      {{4}, 0, "4"},
      {{0, 2, 3, 4, 7, 9, 10}, 1, "0,2-4,7,9-10%1"},
  };
  for (const auto& c : cases) EXPECT_EQ(ArraySpec(c.tasks, c.limit), c.spec);
}

// A line break in a directive would end it and make the rest a command of the task.
TEST(JobScriptTest, ADirectiveValueWithALineBreakIsRefused) {
  EXPECT_EQ(DirectiveQuoted("a \"b\" \\c"), "\"a \\\"b\\\" \\\\c\"");
  for (const char* value : {"/tmp/a\ntouch /tmp/owned\n#", "x\ry"}) {
    EXPECT_THROW(DirectiveQuoted(value), console::Error) << value;
  }
}

}  // namespace
}  // namespace batch
