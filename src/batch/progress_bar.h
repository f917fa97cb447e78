// The line of a long computation on a terminal's error stream, redrawn in place: a bar, where
// the computation stands and about how long the rest will take. Only for a terminal; a log or a
// pipe gets nothing.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "model/model.h"
#include "solver/integrate_transient.h"

namespace batch {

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

// The progress of one run by its model time.
class RunProgress final : public solver::RunObserver {
 public:
  RunProgress(ProgressDisplay& display, float start_time, float end_time)
      : display_(display), start_(start_time), end_(end_time) {}
  void AfterStep(const pipesurge::Model& model, float step_end_time) override;

 private:
  ProgressDisplay& display_;
  double start_, end_;
  unsigned steps_ = 0;
};

}  // namespace batch
