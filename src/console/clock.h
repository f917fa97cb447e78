// Time as the console uses it: the throttle of the presenter and the pauses of the run. Tests
// inject a clock that does not wait.
#pragma once

#include <chrono>

namespace console {

class Clock {
 public:
  using Duration = std::chrono::steady_clock::duration;
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~Clock() = default;
  virtual TimePoint Now() = 0;
  // Waits; a signal may cut the wait short (the operator resized the window, a stopped run
  // continued). Returns the time still to wait, zero when the wait is complete.
  virtual Duration Sleep(Duration duration) = 0;
};

// The real clock: steady time and real sleeps.
class SystemClock final : public Clock {
 public:
  TimePoint Now() override;
  Duration Sleep(Duration duration) override;
};

}  // namespace console
