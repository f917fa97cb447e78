// The real clock.
#include "console/clock.h"

#include <thread>

namespace console {

Clock::TimePoint SystemClock::Now() { return std::chrono::steady_clock::now(); }

void SystemClock::Sleep(Duration duration) { std::this_thread::sleep_for(duration); }

}  // namespace console
