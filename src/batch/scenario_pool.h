// Runs commands as child processes, a few at a time, and collects what each prints: the sweep's
// scenarios, each a run of its own so that an arithmetic fault ends only that run.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "filesys/child_process.h"

namespace batch {

struct RunOutcome {
  int start_error = 0;  // the errno of a start that failed; nothing else is set then
  int wait_status = 0;
  std::string output;  // standard output and error, each kept up to kMaxCapturedOutput
  std::string error_output;
};

// True when the command started and ended with status 0.
bool Succeeded(const RunOutcome& outcome);

// What a run may say is a line or two; more than this is kept only in part.
inline constexpr size_t kMaxCapturedOutput = 64 * 1024;

class ScenarioPool {
 public:
  using Command = std::function<filesys::ChildCommand(size_t)>;
  using Finished = std::function<void(size_t, const RunOutcome&)>;

  // At most `jobs` (at least 1) runs at a time.
  explicit ScenarioPool(size_t jobs) : jobs_(jobs > 0 ? jobs : 1) {}

  // The pool stops when the descriptor becomes readable (a signalfd, a pipe).
  void StopWhenReadable(int fd) { stop_fd_ = fd; }
  // Called at least this often while runs go on (a progress line).
  void TickEvery(int milliseconds, std::function<void()> tick) {
    tick_milliseconds_ = milliseconds;
    tick_ = std::move(tick);
  }

  // Starts command(0), command(1), … in order and calls finished(k, outcome) for each as it ends
  // (a start that failed included). Returns true when every run ended; false when the pool was
  // told to stop: then the runs still going were ended with SIGTERM and waited for, and only
  // those that had completed (status 0) were reported finished.
  bool Run(size_t count, const Command& command, const Finished& finished);

 private:
  bool StopRequested() const;

  size_t jobs_;
  int stop_fd_ = -1;
  int tick_milliseconds_ = -1;
  std::function<void()> tick_;
};

}  // namespace batch
