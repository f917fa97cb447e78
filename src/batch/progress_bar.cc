// The progress line.
#include "batch/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "batch/usage_error.h"
#include "console/fatal_signals.h"
#include "console/message_catalog.h"

namespace batch {
namespace {

constexpr int kBarColumns = 20;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
// An estimate from the first moments of a run says more about the start-up than the run.
constexpr double kLeastSecondsForEstimate = 0.5;

const std::string kBlank = "\r" + std::string(kProgressColumns, ' ') + "\r";

// For the signal cleanup: a line to blank, and where.
volatile sig_atomic_t shown_fd = -1;

void BlankShownLine() {
  if (shown_fd < 0) return;
  ssize_t ignored = ::write(shown_fd, kBlank.data(), kBlank.size());
  (void)ignored;
}

std::string TimeLeft(double seconds) {
  if (seconds < 0) return console::Localized("left …");
  const long whole = std::lround(seconds);
  char text[64];
  if (whole < 60) {
    std::snprintf(text, sizeof text, console::LocalizedFormatString("left ≈ %ld s"), whole);
  } else {
    std::snprintf(text, sizeof text, console::LocalizedFormatString("left ≈ %ld min %02ld s"),
                  whole / 60, whole % 60);
  }
  return text;
}

// Whole per cent, never 100 before the end.
int Percent(double fraction) {
  return static_cast<int>(std::floor(std::clamp(fraction, 0.0, 1.0) * 100));
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(put));
  }
}

}  // namespace

ProgressStyle ErrorStreamProgress(bool say_nothing_else) {
  if (::isatty(STDERR_FILENO)) return ProgressStyle::kLine;
  return say_nothing_else ? ProgressStyle::kNone : ProgressStyle::kLog;
}

const char* BlankProgressLine() { return kBlank.c_str(); }

std::string ProgressLine(double fraction, std::string_view where, double seconds_left) {
  fraction = std::clamp(fraction, 0.0, 1.0);
  const int filled = static_cast<int>(fraction * kBarColumns);
  std::string line;
  line.reserve(2 * kProgressColumns);
  line.push_back('[');
  line.append(filled, '#');
  line.append(kBarColumns - filled, '.');
  line.append("] ");
  line.append(where);
  line.append(", ");
  line.append(TimeLeft(seconds_left));
  // Cut at a character's start, never inside one.
  int columns = 0;
  for (size_t k = 0; k < line.size(); ++k) {
    if ((static_cast<unsigned char>(line[k]) & 0xC0) == 0x80) continue;
    if (columns == kProgressColumns) {
      line.resize(k);
      break;
    }
    ++columns;
  }
  line.append(kProgressColumns - columns, ' ');
  return line;
}

ProgressDisplay::ProgressDisplay(int fd) : fd_(fd), start_(std::chrono::steady_clock::now()) {
  console::AddFatalSignalCleanup(BlankShownLine);
}

void ProgressDisplay::Show(double fraction, std::string_view where) {
  const auto now = std::chrono::steady_clock::now();
  if (shown_ && now - last_shown_ < kRedrawInterval) return;
  last_shown_ = now;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  double left = -1;
  if (fraction > 0 && elapsed >= kLeastSecondsForEstimate) {
    left = elapsed * (1 - std::min(fraction, 1.0)) / fraction;
  }
  shown_ = true;
  shown_fd = fd_;
  std::string frame = "\r";
  frame += ProgressLine(fraction, where, left);
  Put(frame);
}

void ProgressDisplay::Clear() {
  if (!shown_) return;
  Put(kBlank);
  shown_ = false;
  shown_fd = -1;
}

void ProgressDisplay::Put(std::string_view bytes) {
  // A terminal that cannot be written to loses only the progress line; the run goes on.
  WriteAll(fd_, bytes);
}

bool ProgressLog::Due() {
  const console::Clock::TimePoint now = clock_.Now();
  if (now - last_ < kInterval) return false;
  last_ = now;
  return true;
}

void ProgressLog::Write(std::string_view text) {
  WriteAll(fd_, std::string(kProgramName) + ": " + std::string(text) + "\n");
}

std::string RunLogLine(double time, double start_time, double end_time) {
  return console::LocalizedFormat("%.1f s of %g s computed (%d %%)", time, end_time,
                                  Percent((time - start_time) / (end_time - start_time)));
}

std::string SweepLogLine(size_t done, size_t count) {
  return console::LocalizedFormat("%zu of %zu scenarios done (%d %%)", done, count,
                                  Percent(static_cast<double>(done) / static_cast<double>(count)));
}

void RunProgress::AfterStep(const pipesurge::Model&, float t) {
  // A clock reading per step would cost more than the step's bookkeeping.
  if (++steps_ % 128 != 0) return;
  if (log_ != nullptr) {
    if (log_->Due()) log_->Write(RunLogLine(t, start_, end_));
    return;
  }
  char where[64];
  std::snprintf(where, sizeof where, console::LocalizedFormatString("model time %.2f of %.2f s"),
                double{t}, end_);
  display_->Show((t - start_) / (end_ - start_), where);
}

}  // namespace batch
