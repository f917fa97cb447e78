// Running a sweep.
#include "batch/sweep.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "batch/progress_bar.h"
#include "batch/signals.h"
#include "batch/single_run.h"
#include "batch/tables.h"
#include "batch/usage_error.h"
#include "console/cp866.h"
#include "console/error.h"
#include "console/file_system.h"
#include "console/paths.h"
#include "textio/csv.h"

extern char** environ;

namespace batch {
namespace {

// What a run may say is a line or two; more than this is kept only in part.
constexpr size_t kMaxCapturedOutput = 64 * 1024;
constexpr int kPollMilliseconds = 100;

struct Child {
  size_t scenario = 0;
  pid_t pid = -1;
  int fds[2] = {-1, -1};  // its standard output and error, read here
  std::string output[2];
};

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The fatal signals stay blocked from just before a run starts until it is noted, so that a
// Ctrl+C in between cannot leave it running on its own.
class FatalSignalsBlocked {
 public:
  FatalSignalsBlocked() {
    sigset_t fatal;
    sigemptyset(&fatal);
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&fatal, s);
    ::sigprocmask(SIG_BLOCK, &fatal, &previous_);
  }
  ~FatalSignalsBlocked() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_;
};

// Starts the run with its output and error on pipes and no input; an argument vector, never a
// shell. The child starts with default signal handling and nothing blocked.
std::optional<std::string> Start(Child& child, const std::string& program,
                                 const std::vector<std::string>& arguments) {
  int pipes[2][2];
  if (::pipe2(pipes[0], O_CLOEXEC) != 0) return std::strerror(errno);
  if (::pipe2(pipes[1], O_CLOEXEC) != 0) {
    const int error_number = errno;
    ::close(pipes[0][0]);
    ::close(pipes[0][1]);
    return std::strerror(error_number);
  }
  std::vector<char*> argv;
  std::string name = kProgramName;
  argv.push_back(name.data());
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipes[0][1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipes[1][1], STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  int error_number;
  {
    FatalSignalsBlocked blocked;
    error_number =
        ::posix_spawn(&child.pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    if (error_number == 0) NoteChildStarted(child.pid);
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(pipes[0][1]);
  ::close(pipes[1][1]);
  child.fds[0] = pipes[0][0];
  child.fds[1] = pipes[1][0];
  if (error_number != 0) {
    CloseFd(child.fds[0]);
    CloseFd(child.fds[1]);
    return std::strerror(error_number);
  }
  return std::nullopt;
}

// Reads what is there; closes the pipe at its end.
void Drain(int& fd, std::string& output) {
  char chunk[4096];
  ssize_t got;
  do {
    got = ::read(fd, chunk, sizeof chunk);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    CloseFd(fd);
    return;
  }
  const size_t room = kMaxCapturedOutput - std::min(output.size(), kMaxCapturedOutput);
  output.append(chunk, std::min(static_cast<size_t>(got), room));
}

int Wait(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  NoteChildEnded(pid);
  return status;
}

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
        next.folder += std::string(driver::kParameters[axis.parameter].option) + '=' + value;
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
  for (const auto& [parameter, value] : scenario.values) {
    arguments.insert(arguments.end(),
                     {std::string("--") + driver::kParameters[parameter].option, value});
  }
  if (options.csv) arguments.push_back("--csv");
  arguments.insert(
      arguments.end(),
      {"--out", console::JoinPath(options.out_folder(), scenario.folder), "--summary"});
  return arguments;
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
    return "расчёт прерван сигналом " + std::to_string(WTERMSIG(wait_status)) + " (" +
           strsignal(WTERMSIG(wait_status)) + ")";
  }
  if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) != 0) {
    return "расчёт завершился с кодом " + std::to_string(WEXITSTATUS(wait_status));
  }
  return "расчёт завершился без сообщения";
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
  console::MakeFolders(out);
  const size_t jobs =
      std::min(static_cast<size_t>(options.jobs > 0 ? options.jobs : AvailableProcessors()),
               std::min(scenarios.size(), static_cast<size_t>(kMaxNotedChildren)));

  std::optional<ProgressDisplay> display;
  if (::isatty(STDERR_FILENO)) display.emplace(STDERR_FILENO);
  auto show_progress = [&](size_t done) {
    if (!display) return;
    const std::string where =
        "сценарии: готово " + std::to_string(done) + " из " + std::to_string(scenarios.size());
    display->Show(static_cast<double>(done) / static_cast<double>(scenarios.size()), where);
  };

  std::vector<std::string> rows(scenarios.size());
  size_t failures = 0;
  // A run that went well printed its row; any other end is a row made here from its message.
  auto finish = [&](size_t k, std::optional<std::string> failure, const std::string& output) {
    const Scenario& scenario = scenarios[k];
    const bool one_row = !output.empty() && output.find('\n') == output.size() - 1 &&
                         output.starts_with(textio::CsvCell(scenario.folder) + ",ok,");
    if (!failure && one_row) {
      rows[k] = output;
      return;
    }
    if (!failure) failure = "расчёт не вывел строку сводки";
    Answers scenario_answers = answers;
    for (const auto& [parameter, value] : scenario.values) scenario_answers[parameter] = value;
    rows[k] = SweepRow(scenario.folder, *failure, scenario_answers, nullptr);
    ++failures;
    if (display) display->Clear();
    PrintLine(scenario.folder + ": " + *failure);
  };

  std::vector<std::unique_ptr<Child>> running;
  // Runs still going when the sweep itself fails end with it.
  struct EndRunning {
    std::vector<std::unique_ptr<Child>>& running;
    ~EndRunning() {
      for (const auto& child : running) {
        ::kill(child->pid, SIGTERM);
        CloseFd(child->fds[0]);
        CloseFd(child->fds[1]);
        Wait(child->pid);
      }
    }
  } end_running{running};
  size_t next = 0, done = 0;
  show_progress(0);
  while (done < scenarios.size()) {
    while (running.size() < jobs && next < scenarios.size()) {
      auto child = std::make_unique<Child>();
      child->scenario = next;
      if (const auto problem =
              Start(*child, program, ScenarioArguments(options, scenarios[next]))) {
        finish(next, "не удаётся запустить расчёт: " + *problem, "");
        ++done;
      } else {
        running.push_back(std::move(child));
      }
      ++next;
    }
    std::vector<pollfd> polled;
    for (const auto& child : running) {
      for (const int fd : child->fds) {
        if (fd >= 0) polled.push_back({fd, POLLIN, 0});
      }
    }
    if (!polled.empty()) {
      const int ready = ::poll(polled.data(), polled.size(), display ? kPollMilliseconds : -1);
      if (ready < 0 && errno != EINTR) {
        throw console::Error(std::string("ожидание расчётов серии: ") + std::strerror(errno));
      }
      for (const pollfd& p : polled) {
        if (p.revents == 0) continue;
        for (const auto& child : running) {
          for (int stream = 0; stream < 2; ++stream) {
            if (child->fds[stream] == p.fd) Drain(child->fds[stream], child->output[stream]);
          }
        }
      }
    }
    for (auto it = running.begin(); it != running.end();) {
      Child& child = **it;
      if (child.fds[0] >= 0 || child.fds[1] >= 0) {
        ++it;
        continue;
      }
      const int status = Wait(child.pid);
      const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      finish(child.scenario,
             ok ? std::nullopt : std::optional(FailureStatus(status, child.output[1])),
             child.output[0]);
      ++done;
      it = running.erase(it);
    }
    show_progress(done);
  }
  if (display) display->Clear();

  console::ReplacementFile table(console::JoinPath(out, "SWEEP.csv"));
  table.Write(SweepHeader());
  for (const std::string& row : rows) table.Write(row);
  table.Commit();
  if (failures == 0) return 0;
  PrintLine("сценариев с ошибкой: " + std::to_string(failures) + " из " +
            std::to_string(scenarios.size()) + " (их строки в " +
            console::JoinPath(out, "SWEEP.csv") + ")");
  return 1;
}

}  // namespace batch
