// The job script of a sweep on Slurm: one array job, one task per scenario, each task this
// program's run of its scenario into the scenario's folder. Every path and argument is quoted
// for the shell, and every directive for sbatch's reading of #SBATCH lines, so that no name can
// change the command. A task leaves three files in the task folder: TASK.row (the run's standard
// output: its SWEEP.csv row), TASK.err (its standard error) and last TASK.status (its exit
// status), which is what tells the sweep that the run ended.
#pragma once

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

struct JobScriptInput {
  std::string program;         // this program, by an absolute path every node can reach
  std::string working_folder;  // absolute: where the sweep was started; paths are from here
  std::string task_folder;     // the task folder, from the working folder
  SlurmRequest request;
  std::vector<std::string> sweep_arguments;                  // the same for every scenario
  std::vector<std::vector<std::string>> scenario_arguments;  // per task index
};

std::string JobScript(const JobScriptInput& input);

// A task's file: "FOLDER/7.status".
std::string TaskFile(const std::string& task_folder, size_t task, std::string_view suffix);

}  // namespace batch
