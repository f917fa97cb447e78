// The job script of a sweep on Slurm: one array job, each task this program's runs of a few
// consecutive scenarios (a bundle, so that a task outlasts Slurm's cost of starting it), one
// after another, each into its scenario's folder. Every path and argument is quoted for the
// shell, and every directive for sbatch's reading of #SBATCH lines, so that no name can change
// the command. Each scenario K leaves three files in the task folder, as if it had had a task of
// its own: K.row (the run's standard output: its SWEEP.csv row), K.err (its standard error) and
// last K.status (its exit status), which is what tells the sweep that the run ended.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "batch/options.h"

namespace batch {

// Beside SWEEP.csv: the script, the record of the sweep for --gather, the task folder.
inline constexpr char kJobScriptName[] = "SWEEP.sbatch";
inline constexpr char kSweepRecordName[] = "SWEEP.job.json";
inline constexpr char kTaskFolderName[] = "SWEEP.tasks";

// The text in single quotes, a quote in it as '\''.
std::string ShellQuoted(std::string_view text);

// An argument of an #SBATCH line: in double quotes, a double quote or a backslash in it after a
// backslash, as sbatch reads them. A line break would end the directive and make the rest a line
// of the script that the task runs: such a text is refused (console::Error naming it).
std::string DirectiveQuoted(std::string_view text);

// A path in one of sbatch's file name patterns (--output): % written as %%.
std::string PatternQuoted(std::string_view path);

// "0-8", "0-8%4", "2,5,7%4": the array's task indices.
std::string ArraySpec(const std::vector<size_t>& tasks, int limit);

// The tasks of `scenarios` run `per_task` at a time; task T runs scenarios T·per_task onwards.
size_t TaskCount(size_t scenarios, size_t per_task);

// What a task is reckoned to take at least: Slurm's cost of scheduling and starting a task (a
// second or so) is then a small part of it.
inline constexpr double kLeastTaskSeconds = 60;
// A step of a run reckoned fast, half what it takes on the machine the program was measured on
// (a run of 100 936 steps in 0.6 s), so that a task lasts a minute even on a node twice as fast.
inline constexpr double kFastStepSeconds = 3e-6;

// The scenarios of a task when --per-task is not given: as many as take kLeastTaskSeconds at
// kFastStepSeconds a step, a scenario taking the mean steps of the sweep's (`steps` in all); at
// least 1, at most all of them.
size_t DefaultScenariosPerTask(size_t scenarios, uint64_t steps);

struct JobScriptInput {
  std::string program;         // this program, by an absolute path every node can reach
  std::string working_folder;  // absolute: where the sweep was started; paths are from here
  std::string task_folder;     // the task folder, from the working folder
  SlurmRequest request;
  std::vector<std::string> sweep_arguments;                  // the same for every scenario
  std::vector<std::vector<std::string>> scenario_arguments;  // per scenario
  size_t per_task = 1;                                       // scenarios run by each task
};

std::string JobScript(const JobScriptInput& input);

// A task's file: "FOLDER/7.status".
std::string TaskFile(const std::string& task_folder, size_t task, std::string_view suffix);

}  // namespace batch
