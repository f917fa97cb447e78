// Running a pool of child processes.
#include "batch/scenario_pool.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "console/error.h"
#include "console/message_catalog.h"

namespace batch {
namespace {

struct Running {
  size_t index = 0;
  filesys::Child child;
  RunOutcome outcome;
};

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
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

void DrainToEnd(Running& run) {
  while (run.child.output_fd >= 0) Drain(run.child.output_fd, run.outcome.output);
  while (run.child.error_fd >= 0) Drain(run.child.error_fd, run.outcome.error_output);
}

}  // namespace

bool Succeeded(const RunOutcome& outcome) {
  return outcome.start_error == 0 && WIFEXITED(outcome.wait_status) &&
         WEXITSTATUS(outcome.wait_status) == 0;
}

bool ScenarioPool::StopRequested() const {
  if (stop_fd_ < 0) return false;
  pollfd p{stop_fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

bool ScenarioPool::Run(size_t count, const Command& command, const Finished& finished) {
  std::vector<std::unique_ptr<Running>> running;
  // Runs still going when the pool stops, or fails, end with it.
  auto end_running = [&running, &finished](bool report_completed) {
    for (const auto& run : running) ::kill(run->child.pid, SIGTERM);
    for (const auto& run : running) {
      DrainToEnd(*run);
      run->outcome.wait_status = filesys::WaitForChild(run->child.pid);
      if (report_completed && Succeeded(run->outcome)) {
        finished(run->index, run->outcome);
      }
    }
    running.clear();
  };
  struct EndOnFailure {
    decltype(end_running)& end;
    bool armed = true;
    ~EndOnFailure() {
      if (armed) end(false);
    }
  } end_on_failure{end_running};

  size_t next = 0, done = 0;
  while (done < count) {
    if (StopRequested()) {
      end_running(true);
      end_on_failure.armed = false;
      return false;
    }
    while (running.size() < jobs_ && next < count) {
      auto run = std::make_unique<Running>();
      run->index = next;
      filesys::ChildCommand started = command(next);
      started.capture_output = true;
      run->outcome.start_error = filesys::StartChild(started, run->child);
      if (run->outcome.start_error != 0) {
        finished(next, run->outcome);
        ++done;
      } else {
        running.push_back(std::move(run));
      }
      ++next;
    }
    std::vector<pollfd> polled;
    for (const auto& run : running) {
      for (const int fd : {run->child.output_fd, run->child.error_fd}) {
        if (fd >= 0) polled.push_back({fd, POLLIN, 0});
      }
    }
    if (stop_fd_ >= 0) polled.push_back({stop_fd_, POLLIN, 0});
    if (!running.empty()) {
      const int ready = ::poll(polled.data(), polled.size(), tick_ ? tick_milliseconds_ : -1);
      if (ready < 0 && errno != EINTR) {
        throw console::Error(
            console::LocalizedFormat("waiting for the sweep's runs: %s", std::strerror(errno)));
      }
      for (const pollfd& p : polled) {
        if (p.revents == 0 || p.fd == stop_fd_) continue;
        for (const auto& run : running) {
          if (run->child.output_fd == p.fd) Drain(run->child.output_fd, run->outcome.output);
          if (run->child.error_fd == p.fd) Drain(run->child.error_fd, run->outcome.error_output);
        }
      }
    }
    for (auto it = running.begin(); it != running.end();) {
      Running& run = **it;
      if (run.child.output_fd >= 0 || run.child.error_fd >= 0) {
        ++it;
        continue;
      }
      run.outcome.wait_status = filesys::WaitForChild(run.child.pid);
      // A run that a stop (Ctrl+C reaches the whole process group) ended did not run.
      if (!Succeeded(run.outcome) && StopRequested()) {
        it = running.erase(it);
        continue;
      }
      finished(run.index, run.outcome);
      ++done;
      it = running.erase(it);
    }
    if (tick_) tick_();
  }
  end_on_failure.armed = false;
  return true;
}

}  // namespace batch
