// How long the runs of a command line would be, held within limits before anything is read or
// computed: a run longer than any study needs, one whose model time stalls short of its end, or
// a sweep of more steps in all than one machine should take on, is a mistake of the command
// line, not a process that goes on for days.
#pragma once

#include <cstdint>

#include "batch/options.h"

namespace batch {

struct StepLimits {
  // A thousand times the documented run (100 936 steps); a long study, 600 s at 0.0001 s, is
  // 6 million. While the model time is a real, a run that ends stays below some 2^25 steps (a
  // smaller step is lost in the rounding first, and the run is refused as never ending); the
  // limit holds however the time is kept.
  uint64_t run = 100'000'000;
  // The steps of all the scenarios of a sweep: some hours of this machine's processors.
  uint64_t sweep = 1'000'000'000;
};

// Throws UsageError when a run (each scenario's of a sweep) takes more than limits.run steps or
// never reaches its end, or when the scenarios of a sweep take more than limits.sweep in all. The
// message names the step and the end time as the run takes them (given, swept or by default)
// and the figure. A command line whose every run is the characteristics engine's is left to
// CheckMocRunLength: its step is its grid's, which only the line and the liquid decide.
void CheckRunLengths(const Options& options, const StepLimits& limits = {});

// Throws UsageError when the characteristics engine's run of `duration` s on its grid's
// `time_step` takes more than limits.run steps; called once the grid is made, before the run.
void CheckMocRunLength(double duration, double time_step, const StepLimits& limits = {});

// The steps of every run of the command line in all (a sweep's scenarios'), once it is checked.
uint64_t SweepSteps(const Options& options);

}  // namespace batch
