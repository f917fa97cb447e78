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
