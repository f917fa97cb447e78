// Running a sweep.
#include "batch/sweep.h"

#include <poll.h>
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
#include "batch/sweep_rows.h"
#include "batch/usage_error.h"
#include "console/cp866.h"
#include "console/error.h"
#include "console/fatal_signals.h"
#include "console/message_catalog.h"
#include "filesys/file_commit.h"
#include "filesys/paths.h"
#include "textio/csv.h"

namespace batch {
namespace {

constexpr int kTickMilliseconds = 100;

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
        next.folder += AxisName(axis) + '=' + value;
        if (axis.parameter == kDeviceValueAxis) {
          next.device_values.emplace_back(axis.device_value, value);
        } else {
          next.values.emplace_back(axis.parameter, value);
        }
        grown.push_back(std::move(next));
      }
    }
    scenarios = std::move(grown);
  }
  return scenarios;
}

std::vector<std::string> SweepRunArguments(const Options& options) {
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
  for (const auto& [name, value] : options.settings.device_values) {
    arguments.insert(arguments.end(), {"--" + name, value});
  }
  if (options.csv) arguments.push_back("--csv");
  if (options.rating) arguments.insert(arguments.end(), {"--rating", *options.rating});
  for (std::string& argument : NetworkRunArguments(options.network)) {
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

std::vector<std::string> ScenarioOwnArguments(const Options& options, const Scenario& scenario) {
  std::vector<std::string> arguments;
  for (const auto& [parameter, value] : scenario.values) {
    arguments.insert(arguments.end(), {std::string("--") + SweepName(parameter), value});
  }
  for (const auto& [name, value] : scenario.device_values) {
    arguments.insert(arguments.end(), {"--" + name, value});
  }
  arguments.insert(
      arguments.end(),
      {"--out", filesys::JoinPath(options.out_folder(), scenario.folder), "--summary"});
  return arguments;
}

std::vector<std::string> ScenarioArguments(const Options& options, const Scenario& scenario) {
  std::vector<std::string> arguments = SweepRunArguments(options);
  for (std::string& argument : ScenarioOwnArguments(options, scenario)) {
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

StudySettings ScenarioSettings(const Options& options, const Scenario& scenario) {
  StudySettings settings = options.settings;
  for (const auto& [index, value] : scenario.values) {
    if (const int setting = SettingIndex(index); setting >= 0) settings.given[setting] = value;
  }
  for (const auto& value : scenario.device_values) settings.device_values.push_back(value);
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
  SweepRows rows(options);
  const size_t count = rows.scenarios().size();
  const size_t jobs =
      std::min(static_cast<size_t>(options.jobs > 0 ? options.jobs : AvailableProcessors()), count);

  const ProgressStyle progress_style = ErrorStreamProgress(options.quiet);
  std::optional<ProgressDisplay> display;
  console::SystemClock clock;
  std::optional<ProgressLog> log;
  if (progress_style == ProgressStyle::kLine) display.emplace(STDERR_FILENO);
  if (progress_style == ProgressStyle::kLog) log.emplace(STDERR_FILENO, clock);
  auto show_progress = [&] {
    if (log) {
      if (log->Due()) log->Write(SweepLogLine(rows.done(), count));
      return;
    }
    if (!display) return;
    const std::string where =
        console::LocalizedFormat("scenarios: %zu of %zu done", rows.done(), count);
    display->Show(static_cast<double>(rows.done()) / static_cast<double>(count), where);
  };

  // The signals that end a run are held for the whole sweep and read here instead, so that an
  // interrupted sweep can end its runs and still write the rows of those that were done.
  const console::FatalSignalsHeld held;
  const SignalReader signals;

  ScenarioPool pool(jobs);
  pool.StopWhenReadable(signals.fd());
  if (progress_style != ProgressStyle::kNone) pool.TickEvery(kTickMilliseconds, show_progress);
  show_progress();
  const bool all_ran = pool.Run(
      count,
      [&](size_t k) {
        filesys::ChildCommand command;
        command.program = program;
        command.arguments = {kProgramName};
        for (std::string& argument : ScenarioArguments(options, rows.scenarios()[k])) {
          command.arguments.push_back(std::move(argument));
        }
        return command;
      },
      [&](size_t k, const RunOutcome& outcome) {
        rows.Finished(k, outcome, display ? &*display : nullptr);
      });
  if (display) display->Clear();

  int stopped_by = 0;
  if (!all_ran) {
    stopped_by = signals.Caught();
    rows.MarkNotRun();
  }
  return rows.Commit(stopped_by);
}

SignalReader::SignalReader() {
  const sigset_t fatal = console::FatalSignalSet();
  fd_ = ::signalfd(-1, &fatal, SFD_CLOEXEC);
  if (fd_ < 0) throw console::Error(std::string("signalfd: ") + std::strerror(errno));
}

SignalReader::~SignalReader() { ::close(fd_); }

bool SignalReader::Pending() const {
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

int SignalReader::Caught() const {
  signalfd_siginfo caught{};
  if (::read(fd_, &caught, sizeof caught) == sizeof caught) {
    return static_cast<int>(caught.ssi_signo);
  }
  return SIGTERM;
}

}  // namespace batch
