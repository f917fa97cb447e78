// A sweep on a Slurm cluster.
#include "batch/slurm_sweep.h"

#include <dirent.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

#include "batch/job_script.h"
#include "batch/progress_bar.h"
#include "batch/run_limits.h"
#include "batch/slurm_queue.h"
#include "batch/sweep.h"
#include "batch/sweep_rows.h"
#include "batch/usage_error.h"
#include "console/error.h"
#include "console/fatal_signals.h"
#include "console/message_catalog.h"
#include "filesys/file_commit.h"
#include "filesys/file_source.h"
#include "filesys/folder_lock.h"
#include "filesys/own_subfolder.h"
#include "filesys/paths.h"
#include "textio/json.h"
#include "tools/json_value.h"

namespace batch {
namespace {

using Clock = std::chrono::steady_clock;

// How often the task folder is looked at (cheap) and the queue asked (a call to the controller).
constexpr int kFilePollMilliseconds = 200;
constexpr auto kQueuePoll = std::chrono::seconds(1);
// A task's files reach this machine a while after the task ended on its node when the folder is
// on a network file system: a task that left the queue is taken as lost only after this.
constexpr auto kFilesGrace = std::chrono::seconds(5);
// How long an interrupted sweep waits for its cancelled job to leave the queue.
constexpr auto kCancelWait = std::chrono::seconds(60);

// Every state but COMPLETED: the tasks that completed left their status file, and the listing of
// a long sweep stays short.
constexpr char kListedStates[] =
    "PENDING,RUNNING,CONFIGURING,COMPLETING,SUSPENDED,STOPPED,REQUEUED,REQUEUE_HOLD,"
    "REQUEUE_FED,RESIZING,SIGNALING,STAGE_OUT,SPECIAL_EXIT,RESV_DEL_HOLD,BOOT_FAIL,CANCELLED,"
    "DEADLINE,FAILED,NODE_FAIL,OUT_OF_MEMORY,PREEMPTED,REVOKED,TIMEOUT";

const filesys::FileFormat kTaskRowFormat{"строка сводки задачи серии", kMaxCapturedOutput};
const filesys::FileFormat kTaskMessagesFormat{"сообщения задачи серии", 16 << 20};
const filesys::FileFormat kTaskStatusFormat{"код завершения задачи серии", 64};
const filesys::FileFormat kRecordFormat{"запись серии", 16 << 20};

std::string CurrentFolder() {
  char path[PATH_MAX];
  if (::getcwd(path, sizeof path) == nullptr) {
    throw console::Error(std::string("getcwd: ") + std::strerror(errno));
  }
  return path;
}

std::string RealPath(const std::string& path) {
  char real[PATH_MAX];
  if (::realpath(path.empty() ? "." : path.c_str(), real) == nullptr) {
    throw console::Error(path + ": " + std::strerror(errno));
  }
  return real;
}

// The end of a task's run as its files tell it, once its status file is there.
std::optional<RunOutcome> TaskOutcome(const std::string& tasks, size_t k) {
  const std::optional<std::string> status =
      filesys::ReadRegularFile(TaskFile(tasks, k, ".status"), kTaskStatusFormat);
  if (!status) return std::nullopt;
  int code = 0;
  const auto [end, error] = std::from_chars(status->data(), status->data() + status->size(), code);
  if (error != std::errc() || code < 0 || code > 255) code = 255;
  RunOutcome outcome;
  outcome.wait_status = code << 8;  // as waitpid gives an exit status
  outcome.output =
      filesys::ReadRegularFile(TaskFile(tasks, k, ".row"), kTaskRowFormat).value_or(std::string());
  outcome.error_output = filesys::ReadRegularFile(TaskFile(tasks, k, ".err"), kTaskMessagesFormat)
                             .value_or(std::string());
  return outcome;
}

// Removes what is in the task folder (an earlier sweep's files), and the folder with `remove`.
std::string RecordJson(const std::string& working, const std::vector<std::string>& arguments) {
  textio::JsonWriter json;
  json.BeginObject();
  json.String("working_folder", working);
  json.BeginArray("arguments");
  for (const std::string& argument : arguments) json.String({}, argument);
  json.EndArray();
  json.EndObject();
  return json.Text();
}

// Submits the script (for the given tasks only, when there are some) and returns the job id.
std::string Submit(const std::string& script, const std::string& array) {
  std::vector<std::string> command = {"sbatch", "--parsable"};
  if (!array.empty()) command.push_back("--array=" + array);
  command.push_back(script);
  const RunOutcome outcome = RunSlurmCommand(command);
  if (!Succeeded(outcome)) {
    if (outcome.start_error != 0) throw console::Error(SlurmFailure("sbatch", outcome));
    throw console::Error(console::LocalizedFormat("Slurm refused the sweep's job: %s",
                                                  SlurmFailure("sbatch", outcome).c_str()));
  }
  const std::optional<std::string> job = ParsableJobId(outcome.output);
  if (!job) {
    throw console::Error(console::LocalizedFormat("sbatch gave no job id: %s",
                                                  SlurmFailure("sbatch", outcome).c_str()));
  }
  return *job;
}

bool JobUnknown(const RunOutcome& outcome) {
  return outcome.start_error == 0 &&
         outcome.error_output.find("Invalid job id") != std::string::npos;
}

// The task's states in the queue; nothing when the queue cannot tell now (Slurm busy, a listing
// too long to read). A job that Slurm no longer knows has no task in it.
std::optional<std::map<size_t, std::string>> QueueStates(const std::string& job,
                                                         const char* states) {
  std::vector<std::string> command = {"squeue", "--noheader", "--jobs=" + job, "--format=%K|%T"};
  if (states != nullptr) command.push_back(std::string("--states=") + states);
  const RunOutcome outcome = RunSlurmCommand(command);
  if (JobUnknown(outcome)) return std::map<size_t, std::string>();
  if (!Succeeded(outcome) || outcome.output.size() >= kMaxCapturedOutput) return std::nullopt;
  return ParseQueueStates(outcome.output);
}

// The status column of a task that Slurm ended before its run did (or never started): Slurm's
// state as Slurm names it.
std::string LostStatus(const std::string& job, size_t k, const std::string& state) {
  if (state.empty()) {
    return console::LocalizedFormat("Slurm task %s_%zu left the queue without a result",
                                    job.c_str(), k);
  }
  return console::LocalizedFormat("Slurm task %s_%zu: %s", job.c_str(), k, state.c_str());
}

// --per-task, at most every scenario; else the default.
size_t ScenariosPerTask(const Options& options, size_t count) {
  if (options.slurm.per_task > 0) {
    return std::min(static_cast<size_t>(options.slurm.per_task), count);
  }
  return DefaultScenariosPerTask(count, SweepSteps(options));
}

// The default bundle, said once the job is made, so that a refusal stays one line.
void SayDefaultBundle(const Options& options, size_t count, size_t per_task) {
  if (options.slurm.per_task > 0) return;
  const uint64_t steps = SweepSteps(options) / count;
  PrintSweepLine(console::LocalizedFormat(
      "scenarios per task: up to %zu, tasks: %zu (a task of at least %.0f s, a scenario of %llu "
      "steps reckoned at %.1f s; --per-task N to choose)",
      per_task, TaskCount(count, per_task), kLeastTaskSeconds,
      static_cast<unsigned long long>(steps), static_cast<double>(steps) * kFastStepSeconds));
}

// A path as a word of a shell's command line: as it is when no shell would change it.
std::string ShellWord(const std::string& path) {
  const bool plain = !path.empty() && path.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789_./=,+-") == std::string::npos;
  return plain ? path : ShellQuoted(path);
}

// What --dry-run wrote and how to go on, on standard output.
void PrintDryRun(const std::string& out, size_t count, size_t per_task) {
  const std::string script = filesys::JoinPath(out, kJobScriptName);
  std::printf(console::LocalizedFormatString(
                  "%s: the job script (scenarios: %zu, tasks: %zu), not submitted\n"
                  "%s: the sweep's options for --gather\n"
                  "%s/: the folder of the tasks' files\n"
                  "to submit it: sbatch %s\n"
                  "then: %s --gather %s\n"),
              console::PrintableText(script).c_str(), count, TaskCount(count, per_task),
              console::PrintableText(filesys::JoinPath(out, kSweepRecordName)).c_str(),
              console::PrintableText(filesys::JoinPath(out, kTaskFolderName)).c_str(),
              console::PrintableText(ShellWord(script)).c_str(), kProgramName,
              console::PrintableText(ShellWord(out)).c_str());
  std::fflush(stdout);
}

class SlurmSweep {
 public:
  SlurmSweep(const std::string& tasks, size_t per_task, SweepRows& rows,
             const SignalReader& signals)
      : rows_(rows), signals_(signals), tasks_(tasks), per_task_(per_task) {
    if (::isatty(STDERR_FILENO)) display_.emplace(STDERR_FILENO);
  }

  // Follows the job until each of `scenarios` ended; false when a signal came first. The
  // scenarios whose task Slurm lost are in lost() then.
  bool Follow(const std::string& job, const std::vector<size_t>& scenarios) {
    struct Watch {
      size_t scenario;
      std::string state;  // its task's
      std::optional<Clock::time_point> ended_since;
    };
    std::vector<Watch> open;
    for (const size_t k : scenarios) open.push_back({k, {}, {}});
    lost_.clear();
    Clock::time_point next_query = Clock::now();
    while (true) {
      if (signals_.Pending()) return false;
      for (auto it = open.begin(); it != open.end();) {
        if (const std::optional<RunOutcome> outcome = TaskOutcome(tasks_, it->scenario)) {
          rows_.Finished(it->scenario, *outcome, Display());
          it = open.erase(it);
        } else {
          ++it;
        }
      }
      if (open.empty()) break;
      const Clock::time_point now = Clock::now();
      if (now >= next_query) {
        next_query = now + kQueuePoll;
        if (const auto states = QueueStates(job, kListedStates)) {
          for (Watch& watch : open) {
            const auto found = states->find(watch.scenario / per_task_);
            watch.state = found == states->end() ? std::string() : found->second;
            if (watch.state.empty() || FinalState(watch.state)) {
              if (!watch.ended_since) watch.ended_since = now;
            } else {
              watch.ended_since.reset();
            }
          }
        }
      }
      for (auto it = open.begin(); it != open.end();) {
        if (it->ended_since && now - *it->ended_since >= kFilesGrace) {
          lost_[it->scenario] = LostStatus(job, it->scenario / per_task_, it->state);
          it = open.erase(it);
        } else {
          ++it;
        }
      }
      // Counted from the scenarios still open: one whose run has ended since the queue was last
      // asked is done, not running or pending as the queue still has its task. A running task
      // runs the first of its scenarios still open (they are in order); the others wait.
      running_ = pending_ = 0;
      std::optional<size_t> last_running_task;
      for (const Watch& watch : open) {
        if (watch.state.empty() || watch.ended_since) continue;
        const size_t task = watch.scenario / per_task_;
        const bool task_runs = watch.state == "RUNNING" || watch.state == "COMPLETING";
        ++(task_runs && last_running_task != task ? running_ : pending_);
        if (task_runs) last_running_task = task;
      }
      ShowProgress();
      pollfd p{signals_.fd(), POLLIN, 0};
      ::poll(&p, 1, kFilePollMilliseconds);
    }
    running_ = pending_ = 0;
    ShowProgress();
    return true;
  }

  // After a signal: cancels the job, waits for it to leave the queue, takes the rows of the runs
  // that ended meanwhile.
  void Cancel(const std::string& job, const std::vector<size_t>& scenarios) {
    if (display_) display_->Clear();
    const RunOutcome cancelled = RunSlurmCommand({"scancel", job});
    if (!Succeeded(cancelled)) PrintSweepLine(SlurmFailure("scancel", cancelled));
    const Clock::time_point deadline = Clock::now() + kCancelWait;
    while (true) {
      const auto states = QueueStates(job, nullptr);
      if (states && states->empty()) break;
      if (Clock::now() >= deadline) {
        PrintSweepLine(console::LocalizedFormat("job %s is still in Slurm's queue after scancel",
                                                job.c_str()));
        break;
      }
      ::usleep(kFilePollMilliseconds * 1000);
    }
    for (const size_t k : scenarios) {
      if (rows_.has_row(k)) continue;
      if (const std::optional<RunOutcome> outcome = TaskOutcome(tasks_, k)) {
        if (Succeeded(*outcome)) rows_.Finished(k, *outcome, Display());
      }
    }
  }

  const std::map<size_t, std::string>& lost() const { return lost_; }
  ProgressDisplay* Display() { return display_ ? &*display_ : nullptr; }

 private:
  void ShowProgress() {
    if (!display_) return;
    const size_t count = rows_.scenarios().size();
    const std::string where = console::LocalizedFormat(
        "scenarios: %zu done, %zu running, %zu pending, %zu failed of %zu", rows_.done(), running_,
        pending_, rows_.failures() + lost_.size(), count);
    display_->Show(static_cast<double>(rows_.done() + lost_.size()) / static_cast<double>(count),
                   where);
  }

  SweepRows& rows_;
  const SignalReader& signals_;
  std::string tasks_;
  size_t per_task_;
  std::optional<ProgressDisplay> display_;
  std::map<size_t, std::string> lost_;
  size_t running_ = 0, pending_ = 0;
};

}  // namespace

int RunSlurmSweep(const Options& options, const std::string& program,
                  const std::vector<std::string>& arguments) {
  SweepRows rows(options);
  const size_t count = rows.scenarios().size();
  const std::string& out = options.out_folder();
  const std::string tasks = filesys::JoinPath(out, kTaskFolderName);
  const std::string working = CurrentFolder();
  const size_t per_task = ScenariosPerTask(options, count);
  JobScriptInput input{program, working, tasks, options.slurm, SweepRunArguments(options), {}};
  input.per_task = per_task;
  for (const Scenario& scenario : rows.scenarios()) {
    input.scenario_arguments.push_back(ScenarioOwnArguments(options, scenario));
  }
  const std::string script = filesys::JoinPath(out, kJobScriptName);
  // Written out before anything is made, so that a value the script cannot hold leaves nothing.
  const std::string script_text = JobScript(input);

  // From here on a signal is read, not obeyed, so that no job is left behind in the queue.
  const console::FatalSignalsHeld held;
  const SignalReader signals;
  filesys::PrepareOwnSubfolder(out, kTaskFolderName);
  {
    filesys::FileCommit commit(out);
    commit.Add(kJobScriptName).Write(script_text);
    commit.Add(kSweepRecordName).Write(RecordJson(working, arguments));
    commit.Apply();
  }
  if (options.slurm.dry_run) {
    PrintDryRun(options.out_folder(), count, per_task);
    SayDefaultBundle(options, count, per_task);
    return 0;
  }
  std::string job;
  try {
    job = Submit(script, {});
  } catch (...) {
    filesys::RemoveFiles(out, {kJobScriptName, kSweepRecordName});
    filesys::RemoveOwnSubfolder(out, kTaskFolderName);
    throw;
  }
  SayDefaultBundle(options, count, per_task);
  if (options.slurm.no_wait && !signals.Pending()) {
    std::printf("%s\n", job.c_str());
    std::fflush(stdout);
    return 0;
  }

  SlurmSweep sweep(tasks, per_task, rows, signals);
  std::vector<size_t> todo(count);
  for (size_t k = 0; k < count; ++k) todo[k] = k;
  int stopped_by = 0;
  for (int round = 0;; ++round) {
    if (!sweep.Follow(job, todo)) {
      stopped_by = signals.Caught();
      sweep.Cancel(job, todo);
      break;
    }
    if (sweep.lost().empty() || round == options.slurm.retry) break;
    // A task submitted again runs each of its scenarios again; those done keep the row taken.
    todo.clear();
    std::vector<size_t> again;
    for (const auto& [k, status] : sweep.lost()) {
      todo.push_back(k);
      if (again.empty() || again.back() != k / per_task) again.push_back(k / per_task);
    }
    if (sweep.Display()) sweep.Display()->Clear();
    PrintSweepLine(
        console::LocalizedFormat("%zu tasks that Slurm lost are submitted again (retry %d of %d)",
                                 again.size(), round + 1, options.slurm.retry));
    try {
      job = Submit(script, ArraySpec(again, options.slurm.array_limit));
    } catch (const console::Error& refused) {
      PrintSweepLine(refused.what());
      break;
    }
  }
  if (sweep.Display()) sweep.Display()->Clear();
  if (stopped_by == 0) {
    for (const auto& [k, status] : sweep.lost()) rows.Failed(k, status);
  }
  rows.MarkNotRun();
  return rows.Commit(stopped_by);
}

Options SubmittedSweep(const std::string& folder) {
  const std::string path = filesys::JoinPath(folder, kSweepRecordName);
  const std::optional<std::string> contents = filesys::ReadRegularFile(path, kRecordFormat);
  if (!contents) {
    throw console::Error(console::LocalizedFormat(
        "%s: no sweep was submitted to Slurm into this folder (%s is missing)",
        filesys::ShownFolder(folder).c_str(), kSweepRecordName));
  }
  const tools::JsonValue record = tools::ParseJson(*contents, path);
  auto damaged = [&path](const char* what) {
    return console::Error(
        console::LocalizedFormat("%s: not a record of a sweep: %s", path.c_str(), what));
  };
  using Kind = tools::JsonValue::Kind;
  const auto working = record.members.find("working_folder");
  const auto arguments = record.members.find("arguments");
  if (record.kind != Kind::kObject || working == record.members.end() ||
      working->second.kind != Kind::kString) {
    throw damaged("working_folder");
  }
  if (arguments == record.members.end() || arguments->second.kind != Kind::kArray) {
    throw damaged("arguments");
  }
  std::vector<std::string_view> given;
  for (const tools::JsonValue& argument : arguments->second.items) {
    if (argument.kind != Kind::kString) throw damaged("arguments");
    given.push_back(argument.text);
  }
  const std::string here = RealPath(folder);
  if (::chdir(working->second.text.c_str()) != 0) {
    throw console::Error(console::LocalizedFormat("%s: the folder the sweep was started in, %s: %s",
                                                  path.c_str(), working->second.text.c_str(),
                                                  std::strerror(errno)));
  }
  Options options;
  try {
    options = ParseOptions(given);
  } catch (const UsageError& error) {
    throw console::Error(console::LocalizedFormat("%s: the sweep's options no longer hold: %s",
                                                  path.c_str(), error.what()));
  }
  if (options.action != Options::Action::kRun || options.sweep.empty()) {
    throw damaged("arguments");
  }
  if (RealPath(options.out_folder()) != here) {
    throw console::Error(console::LocalizedFormat("%s: the sweep was submitted into %s",
                                                  path.c_str(), options.out_folder().c_str()));
  }
  options.action = Options::Action::kGather;
  return options;
}

int GatherSweep(const Options& options) {
  SweepRows rows(options);
  const std::string tasks = filesys::JoinPath(options.out_folder(), kTaskFolderName);
  filesys::RequireRealFolder(tasks);
  constexpr size_t kNamedAtMost = 10;
  std::string missing;
  size_t missing_count = 0;
  for (size_t k = 0; k < rows.scenarios().size(); ++k) {
    if (const std::optional<RunOutcome> outcome = TaskOutcome(tasks, k)) {
      rows.Finished(k, *outcome);
    } else if (++missing_count <= kNamedAtMost) {
      missing += (missing.empty() ? "" : ", ") + rows.scenarios()[k].folder;
    } else if (missing_count == kNamedAtMost + 1) {
      missing += ", …";
    }
  }
  rows.MarkNotRun();
  int status = rows.Commit(0);
  if (missing_count > 0) {
    PrintSweepLine(
        console::LocalizedFormat("scenarios without a result: %zu of %zu (%s), marked «%s» in %s",
                                 missing_count, rows.scenarios().size(), missing.c_str(), kNotRun,
                                 filesys::JoinPath(options.out_folder(), kSweepTableName).c_str()));
    status = 1;
  }
  return status;
}

}  // namespace batch
