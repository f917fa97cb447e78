// The progress of a long computation on standard error. A terminal gets a line redrawn in
// place: a bar, where the computation stands and about how long the rest will take. A log or a
// pipe gets a plain line now and then (no escape sequence, no carriage return), the first only
// after a while, so that a short computation says nothing there.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "console/clock.h"
#include "model/model.h"
#include "solver/integrate_transient.h"

namespace batch {

// How standard error shows the progress.
enum class ProgressStyle {
  kNone,
  kLine,  // the terminal's line, redrawn in place
  kLog,   // plain lines
};

// For standard error as it is: a terminal always gets its line; elsewhere the plain lines, unless
// the program is to say nothing else (--quiet, --summary, a scenario of a sweep).
ProgressStyle ErrorStreamProgress(bool say_nothing_else);

// Columns of the line; it never reaches the last column, where a terminal would wrap.
inline constexpr int kProgressColumns = 78;

// CR, blanks over the whole line, CR: what comes next starts on a clean line. Lives as long as
// the process.
const char* BlankProgressLine();

// The line, padded with blanks to kProgressColumns: fraction 0..1 of the bar, then where, then
// the time left (not yet known when negative).
std::string ProgressLine(double fraction, std::string_view where, double seconds_left);

class ProgressDisplay {
 public:
  // fd must be a terminal.
  explicit ProgressDisplay(int fd);
  ~ProgressDisplay() { Clear(); }
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;
  // Redraws at most ten times a second; the time left is estimated from the time so far.
  void Show(double fraction, std::string_view where);
  // Blanks the line, if one is shown; Show may draw it again.
  void Clear();

 private:
  void Put(std::string_view bytes);

  int fd_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_shown_{};
  bool shown_ = false;
};

// Plain progress lines, "pipesurge-batch: text", at most one every kInterval.
class ProgressLog {
 public:
  static constexpr std::chrono::seconds kInterval{5};
  ProgressLog(int fd, console::Clock& clock) : fd_(fd), clock_(clock), last_(clock.Now()) {}
  // True when kInterval has passed since the last line (the first: since the log was made); the
  // caller then writes its line.
  bool Due();
  // A stream that cannot be written to loses only the line.
  void Write(std::string_view text);

 private:
  int fd_;
  console::Clock& clock_;
  console::Clock::TimePoint last_;
};

// The progress of one run by its model time, on a terminal's line or in a log.
class RunProgress final : public solver::RunObserver {
 public:
  RunProgress(ProgressDisplay& display, float start_time, float end_time)
      : display_(&display), start_(start_time), end_(end_time) {}
  RunProgress(ProgressLog& log, float start_time, float end_time)
      : log_(&log), start_(start_time), end_(end_time) {}
  void AfterStep(const pipesurge::Model& model, float step_end_time) override;

 private:
  ProgressDisplay* display_ = nullptr;
  ProgressLog* log_ = nullptr;
  double start_, end_;
  unsigned steps_ = 0;
};

// A log's line of a run: "12.4 s of 600 s computed (2 %)".
std::string RunLogLine(double time, double start_time, double end_time);
// A log's line of a sweep: "3 of 18 scenarios done (16 %)".
std::string SweepLogLine(size_t done, size_t count);

}  // namespace batch
