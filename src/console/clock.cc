// The real clock.
#include "console/clock.h"

#include <time.h>

#include <cerrno>

namespace console {

Clock::TimePoint SystemClock::Now() { return std::chrono::steady_clock::now(); }

Clock::Duration SystemClock::Sleep(Duration duration) {
  if (duration <= Duration::zero()) return Duration::zero();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(duration - seconds);
  const timespec wait{static_cast<time_t>(seconds.count()), static_cast<long>(nanoseconds.count())};
  timespec left{};
  // One nanosleep, not a loop over EINTR: the caller draws what a signal asks for, then waits on.
  if (nanosleep(&wait, &left) == 0 || errno != EINTR) return Duration::zero();
  return std::chrono::duration_cast<Duration>(std::chrono::seconds(left.tv_sec) +
                                              std::chrono::nanoseconds(left.tv_nsec));
}

}  // namespace console
