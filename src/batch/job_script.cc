// The job script of a sweep on Slurm.
#include "batch/job_script.h"

#include <algorithm>
#include <cmath>

#include "console/cp866.h"
#include "console/error.h"
#include "console/message_catalog.h"
#include "filesys/paths.h"

namespace batch {
namespace {

std::string Words(const std::vector<std::string>& arguments) {
  std::string words;
  for (const std::string& argument : arguments) {
    if (!words.empty()) words += ' ';
    words += ShellQuoted(argument);
  }
  return words;
}

}  // namespace

std::string ShellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string DirectiveQuoted(std::string_view text) {
  if (text.find_first_of("\n\r") != std::string_view::npos) {
    throw console::Error(
        console::LocalizedFormat("%s: a line break cannot stand in the job script's #SBATCH lines",
                                 console::PrintableText(text).c_str()));
  }
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::string PatternQuoted(std::string_view path) {
  std::string quoted;
  for (const char c : path) {
    quoted += c;
    if (c == '%') quoted += '%';
  }
  return quoted;
}

std::string ArraySpec(const std::vector<size_t>& tasks, int limit) {
  std::string spec;
  for (size_t k = 0; k < tasks.size();) {
    size_t last = k;
    while (last + 1 < tasks.size() && tasks[last + 1] == tasks[last] + 1) ++last;
    if (!spec.empty()) spec += ',';
    spec += std::to_string(tasks[k]);
    if (last > k) spec += '-' + std::to_string(tasks[last]);
    k = last + 1;
  }
  if (limit > 0) spec += '%' + std::to_string(limit);
  return spec;
}

size_t TaskCount(size_t scenarios, size_t per_task) {
  return (scenarios + per_task - 1) / per_task;
}

size_t DefaultScenariosPerTask(size_t scenarios, uint64_t steps) {
  if (scenarios == 0) return 1;
  const double scenario_seconds =
      static_cast<double>(steps) / static_cast<double>(scenarios) * kFastStepSeconds;
  const double wanted = std::ceil(kLeastTaskSeconds / scenario_seconds);
  if (!(wanted < static_cast<double>(scenarios))) return scenarios;  // also a run of no steps
  return std::max<size_t>(1, static_cast<size_t>(wanted));
}

std::string TaskFile(const std::string& task_folder, size_t task, std::string_view suffix) {
  return filesys::JoinPath(task_folder, std::to_string(task) + std::string(suffix));
}

std::string JobScript(const JobScriptInput& input) {
  const size_t count = input.scenario_arguments.size();
  std::vector<size_t> every(TaskCount(count, input.per_task));
  for (size_t t = 0; t < every.size(); ++t) every[t] = t;
  const std::string logs = input.task_folder.starts_with('/')
                               ? input.task_folder
                               : filesys::JoinPath(input.working_folder, input.task_folder);
  auto directive = [](std::string_view option, std::string_view value) {
    return "#SBATCH " + std::string(option) + "=" + DirectiveQuoted(value) + "\n";
  };

  std::string script =
      "#!/bin/bash\n"
      "# A sweep of pipesurge-batch: each task of this array job runs a few scenarios, one after\n"
      "# the other, each into its own folder. Each scenario leaves its SWEEP.csv row, its\n"
      "# messages and last its exit status in the task folder; pipesurge-batch --gather makes\n"
      "# SWEEP.csv of them. Submitted by hand: sbatch THIS_FILE (the paths hold from --chdir "
      "on).\n";
  script += directive("--job-name", "pipesurge-sweep");
  script += directive("--array", ArraySpec(every, input.request.array_limit));
  script += directive("--ntasks", "1");
  script += directive("--chdir", input.working_folder);
  script += directive("--output", PatternQuoted(logs) + "/slurm-%A_%a.log");
  if (input.request.partition) script += directive("--partition", *input.request.partition);
  if (input.request.time_limit) script += directive("--time", *input.request.time_limit);
  for (const std::string& argument : input.request.sbatch_arguments) {
    script += "#SBATCH " + DirectiveQuoted(argument) + "\n";
  }
  script += "\nprogram=" + ShellQuoted(input.program) + "\n";
  script += "tasks=" + ShellQuoted(input.task_folder) + "\n";
  script += "sweep=(" + Words(input.sweep_arguments) + ")\n";
  script += "scenarios=" + std::to_string(count) + "\n";
  script += "per_task=" + std::to_string(input.per_task) + "\n";
  script +=
      "case \"$SLURM_ARRAY_TASK_ID\" in\n"
      "  '' | *[!0-9]*) first=$scenarios ;;\n"
      "  *) first=$((10#$SLURM_ARRAY_TASK_ID * per_task)) ;;\n"
      "esac\n"
      "if [ \"$first\" -lt 0 ] || [ \"$first\" -ge \"$scenarios\" ]; then\n"
      "  echo \"no task $SLURM_ARRAY_TASK_ID in this sweep\" >&2\n"
      "  exit 2\n"
      "fi\n"
      "# Slurm ends a task (scancel, its time limit) with SIGTERM. The run, started just then,\n"
      "# may be missed: the script passes the signal on to its process group, outlives the run\n"
      "# and then records nothing, so that its scenario and those after it count as lost, not as\n"
      "# runs that failed.\n"
      "trap 'ended_by_slurm=1; trap \"\" TERM; kill -TERM 0' TERM\n"
      "for ((k = first; k < first + per_task && k < scenarios; ++k)); do\n"
      "  case $k in\n";
  for (size_t k = 0; k < count; ++k) {
    script +=
        "    " + std::to_string(k) + ") scenario=(" + Words(input.scenario_arguments[k]) + ") ;;\n";
  }
  script +=
      "    *) echo \"no scenario $k in this sweep\" >&2; exit 2 ;;\n"
      "  esac\n"
      "  # A signal before the run began: no run is started after it.\n"
      "  [ -z \"${ended_by_slurm:-}\" ] || exit 143\n"
      "  task=\"$tasks/$k\"\n"
      "  rm -f \"$task.status\"\n"
      "  \"$program\" \"${sweep[@]}\" \"${scenario[@]}\" >\"$task.row\" 2>\"$task.err\" &\n"
      "  run=$!\n"
      "  # A signal between that test and the start reached no run: it is passed on now.\n"
      "  [ -z \"${ended_by_slurm:-}\" ] || kill -TERM \"$run\" 2>/dev/null\n"
      "  wait \"$run\"\n"
      "  status=$?\n"
      "  while kill -0 \"$run\" 2>/dev/null; do wait \"$run\"; status=$?; done\n"
      "  [ -z \"${ended_by_slurm:-}\" ] || exit 143\n"
      "  # The run's end is recorded: the task did its part, whatever the run's status.\n"
      "  echo \"$status\" >\"$task.status.new\" && mv -f \"$task.status.new\" \"$task.status\"\n"
      "done\n";
  return script;
}

}  // namespace batch
