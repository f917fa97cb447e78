// Running a sweep.
#include "batch/sweep.h"

#include <sched.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "batch/progress_bar.h"
#include "batch/scenario_pool.h"
#include "batch/single_run.h"
#include "batch/tables.h"
#include "batch/usage_error.h"
#include "console/cp866.h"
#include "console/error.h"
#include "console/fatal_signals.h"
#include "console/file_commit.h"
#include "console/message_catalog.h"
#include "console/paths.h"
#include "textio/csv.h"

namespace batch {
namespace {

constexpr int kTickMilliseconds = 100;
// The status column of SWEEP.csv is the same in every language, like the rest of the file.
constexpr char kNotRun[] = "не выполнен";

void PrintLine(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", kProgramName, console::PrintableText(text).c_str());
  std::fflush(stderr);
}

}  // namespace

std::vector<Scenario> Scenarios(const std::vector<SweepAxis>& axes) {
  std::vector<Scenario> scenarios(1);
  for (const SweepAxis& axis : axes) {
    std::vector<Scenario> grown;
    grown.reserve(scenarios.size() * axis.values.size());
    for (const Scenario& s : scenarios) {
      for (const std::string& value : axis.values) {
        Scenario next = s;
        if (!next.folder.empty()) next.folder += ',';
        next.folder += std::string(SweepName(axis.parameter)) + '=' + value;
        next.values.emplace_back(axis.parameter, value);
        grown.push_back(std::move(next));
      }
    }
    scenarios = std::move(grown);
  }
  return scenarios;
}

std::vector<std::string> ScenarioArguments(const Options& options, const Scenario& scenario) {
  std::vector<std::string> arguments;
  if (!options.dir.empty()) arguments.insert(arguments.end(), {"--dir", options.dir});
  if (options.answers_file) arguments.insert(arguments.end(), {"--answers", *options.answers_file});
  for (int k = 0; k < driver::kParameterCount; ++k) {
    if (options.parameters[k]) {
      arguments.insert(arguments.end(),
                       {std::string("--") + driver::kParameters[k].option, *options.parameters[k]});
    }
  }
  for (int k = 0; k < kSettingCount; ++k) {
    if (options.settings.given[k]) {
      arguments.insert(arguments.end(),
                       {std::string("--") + kSettings[k].option, *options.settings.given[k]});
    }
  }
  for (const auto& [parameter, value] : scenario.values) {
    arguments.insert(arguments.end(), {std::string("--") + SweepName(parameter), value});
  }
  if (options.csv) arguments.push_back("--csv");
  if (options.rating) arguments.insert(arguments.end(), {"--rating", *options.rating});
  arguments.insert(
      arguments.end(),
      {"--out", console::JoinPath(options.out_folder(), scenario.folder), "--summary"});
  return arguments;
}

StudySettings ScenarioSettings(const Options& options, const Scenario& scenario) {
  StudySettings settings = options.settings;
  for (const auto& [index, value] : scenario.values) {
    if (const int setting = SettingIndex(index); setting >= 0) settings.given[setting] = value;
  }
  return settings;
}

std::string FailureStatus(int wait_status, std::string_view error_output) {
  const std::string prefix = std::string(kProgramName) + ": ";
  std::string_view message;
  for (size_t from = 0; from < error_output.size();) {
    size_t end = error_output.find('\n', from);
    if (end == std::string_view::npos) end = error_output.size();
    const std::string_view line = error_output.substr(from, end - from);
    if (line.starts_with(prefix)) message = line.substr(prefix.size());
    from = end + 1;
  }
  if (!message.empty()) return std::string(message);
  if (WIFSIGNALED(wait_status)) {
    return console::LocalizedFormat("the run was ended by signal %d (%s)", WTERMSIG(wait_status),
                                    strsignal(WTERMSIG(wait_status)));
  }
  if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) != 0) {
    return console::LocalizedFormat("the run ended with status %d", WEXITSTATUS(wait_status));
  }
  return console::Localized("the run ended without a message");
}

int AvailableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
}

int RunSweep(const Options& options, const std::string& program) {
  const Answers answers = CollectAnswers(options);
  const std::vector<Scenario> scenarios = Scenarios(options.sweep);
  const std::string& out = options.out_folder();
  const size_t jobs =
      std::min(static_cast<size_t>(options.jobs > 0 ? options.jobs : AvailableProcessors()),
               scenarios.size());

  std::optional<ProgressDisplay> display;
  if (::isatty(STDERR_FILENO)) display.emplace(STDERR_FILENO);
  size_t done = 0;
  auto show_progress = [&] {
    if (!display) return;
    const std::string where =
        console::LocalizedFormat("scenarios: %zu of %zu done", done, scenarios.size());
    display->Show(static_cast<double>(done) / static_cast<double>(scenarios.size()), where);
  };

  std::vector<std::optional<std::string>> rows(scenarios.size());
  size_t failures = 0;
  auto row_without_results = [&](size_t k, const std::string& status) {
    Answers scenario_answers = answers;
    for (const auto& [parameter, value] : scenarios[k].values) {
      if (SettingIndex(parameter) < 0) scenario_answers[parameter] = value;
    }
    return SweepRow(scenarios[k].folder, status, scenario_answers, nullptr,
                    ScenarioSettings(options, scenarios[k]));
  };
  // A run that went well printed its row; any other end is a row made here from its message.
  auto finish = [&](size_t k, const RunOutcome& outcome) {
    ++done;
    const Scenario& scenario = scenarios[k];
    const std::string& output = outcome.output;
    const bool ok = outcome.start_error == 0 && WIFEXITED(outcome.wait_status) &&
                    WEXITSTATUS(outcome.wait_status) == 0;
    const bool one_row = !output.empty() && output.find('\n') == output.size() - 1 &&
                         output.starts_with(textio::CsvCell(scenario.folder) + ",ok,");
    if (ok && one_row) {
      rows[k] = output;
      return;
    }
    std::string failure = outcome.start_error != 0
                              ? console::LocalizedFormat("cannot start the run: %s",
                                                         std::strerror(outcome.start_error))
                          : ok ? console::Localized("the run did not print its summary line")
                               : FailureStatus(outcome.wait_status, outcome.error_output);
    rows[k] = row_without_results(k, failure);
    ++failures;
    if (display) display->Clear();
    PrintLine(scenario.folder + ": " + failure);
  };

  // The signals that end a run are held for the whole sweep and read here instead, so that an
  // interrupted sweep can end its runs and still write the rows of those that were done.
  const console::FatalSignalsHeld held;
  const sigset_t fatal = console::FatalSignalSet();
  const int signals = ::signalfd(-1, &fatal, SFD_CLOEXEC);
  if (signals < 0) throw console::Error(std::string("signalfd: ") + std::strerror(errno));
  struct CloseAtEnd {
    int fd;
    ~CloseAtEnd() { ::close(fd); }
  } close_signals{signals};

  ScenarioPool pool(jobs);
  pool.StopWhenReadable(signals);
  if (display) pool.TickEvery(kTickMilliseconds, show_progress);
  show_progress();
  const bool all_ran = pool.Run(
      scenarios.size(),
      [&](size_t k) {
        console::ChildCommand command;
        command.program = program;
        command.arguments = {kProgramName};
        for (std::string& argument : ScenarioArguments(options, scenarios[k])) {
          command.arguments.push_back(std::move(argument));
        }
        return command;
      },
      finish);
  if (display) display->Clear();

  int stopped_by = 0;
  if (!all_ran) {
    signalfd_siginfo caught{};
    if (::read(signals, &caught, sizeof caught) == sizeof caught) {
      stopped_by = static_cast<int>(caught.ssi_signo);
    }
    if (stopped_by == 0) stopped_by = SIGTERM;
    for (size_t k = 0; k < rows.size(); ++k) {
      if (!rows[k]) rows[k] = row_without_results(k, kNotRun);
    }
  }

  const std::string table_name = console::JoinPath(out, "SWEEP.csv");
  console::FileCommit commit(out);
  console::ReplacementFile& table = commit.Add("SWEEP.csv");
  table.Write(SweepHeader(ScenarioSettings(options, scenarios.front())));
  for (const std::optional<std::string>& row : rows) table.Write(*row);
  commit.Apply();
  if (stopped_by != 0) {
    PrintLine(console::LocalizedFormat(
        "sweep interrupted: %zu of %zu scenarios done, the others are marked «%s» in %s", done,
        scenarios.size(), kNotRun, table_name.c_str()));
    return 128 + stopped_by;
  }
  if (failures == 0) return 0;
  PrintLine(console::LocalizedFormat("scenarios that failed: %zu of %zu (their rows in %s)",
                                     failures, scenarios.size(), table_name.c_str()));
  return 1;
}

}  // namespace batch
