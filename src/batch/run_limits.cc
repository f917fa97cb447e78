// The limits of a run's and a sweep's steps.
#include "batch/run_limits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "batch/usage_error.h"
#include "console/message_catalog.h"
#include "driver/run.h"
#include "solver/integrate_transient.h"

namespace batch {
namespace {

// A value of the end time or of the step that runs take, and how the command line gives it.
struct TimeChoice {
  std::string shown;  // "--step 0.0001", "--sweep end=45"
  float value;        // as the model keeps it
};

std::vector<TimeChoice> Choices(const Options& options, Setting s) {
  const SettingRow& row = RowOf(s);
  const int index = driver::kParameterCount + static_cast<int>(s);
  std::vector<TimeChoice> choices;
  for (const SweepAxis& axis : options.sweep) {
    if (axis.parameter != index) continue;
    for (const std::string& value : axis.values) {
      StudySettings scenario;
      scenario.given[static_cast<int>(s)] = value;
      choices.push_back({std::string("--sweep ") + row.option + "=" + value, scenario.Real(s)});
    }
    return choices;
  }
  const auto& given = options.settings.given[static_cast<int>(s)];
  choices.push_back({std::string("--") + row.option + " " + (given ? *given : row.default_text),
                     options.settings.Real(s)});
  return choices;
}

std::string Shown(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

using Count = unsigned long long;  // as printf takes it

// Calls visit(end, step, length, runs) for each pair of an end time and a step that the runs
// take, `runs` the runs that take it (one for every combination of the other axes).
template <typename Visit>
void ForEachRunLength(const Options& options, Visit visit) {
  const std::vector<TimeChoice> ends = Choices(options, Setting::kEnd);
  const std::vector<TimeChoice> steps = Choices(options, Setting::kStep);
  const int end_index = driver::kParameterCount + static_cast<int>(Setting::kEnd);
  const int step_index = driver::kParameterCount + static_cast<int>(Setting::kStep);
  uint64_t runs_of_a_pair = 1;
  for (const SweepAxis& axis : options.sweep) {
    if (axis.parameter != end_index && axis.parameter != step_index) {
      runs_of_a_pair *= axis.values.size();
    }
  }
  for (const TimeChoice& end : ends) {
    for (const TimeChoice& step : steps) {
      visit(end, step, solver::CountSteps(driver::kStartTime, end.value, step.value),
            runs_of_a_pair);
    }
  }
}

}  // namespace

uint64_t SweepSteps(const Options& options) {
  uint64_t total = 0;
  ForEachRunLength(options, [&](const TimeChoice&, const TimeChoice&,
                                const solver::RunLength& length, uint64_t runs) {
    if (length.ends) total += length.steps * runs;
  });
  return total;
}

void CheckRunLengths(const Options& options, const StepLimits& limits) {
  const bool engine_swept =
      std::any_of(options.sweep.begin(), options.sweep.end(), [](const SweepAxis& axis) {
        return SettingIndex(axis.parameter) == static_cast<int>(Setting::kEngine);
      });
  if (options.settings.MocEngine() && !engine_swept) return;
  uint64_t total = 0, scenarios = 0;
  ForEachRunLength(options, [&](const TimeChoice& end, const TimeChoice& step,
                                const solver::RunLength& length, uint64_t runs) {
    if (!length.ends) {
      // Half a unit of the last place of the end time: a larger step advances every time
      // short of it.
      int exponent = 0;
      std::frexp(end.value, &exponent);
      throw UsageError(
          console::LocalizedFormat(
              "%s with %s never ends: from %s s of model time on, the step is lost in its "
              "rounding",
              step.shown.c_str(), end.shown.c_str(), Shown(length.stalls_at).c_str()),
          console::LocalizedFormat("the model time is a real: up to %s s a step must be more "
                                   "than %s s",
                                   Shown(end.value).c_str(),
                                   Shown(std::ldexp(1.0, exponent - 25)).c_str()));
    }
    if (length.steps > limits.run) {
      throw UsageError(
          console::LocalizedFormat(
              "%s with %s makes %llu steps, more than the limit of %llu steps of a run",
              step.shown.c_str(), end.shown.c_str(), static_cast<Count>(length.steps),
              static_cast<Count>(limits.run)),
          console::Localized("a longer step or an earlier end"));
    }
    total += length.steps * runs;
    scenarios += runs;
  });
  if (!options.sweep.empty() && total > limits.sweep) {
    throw UsageError(
        console::LocalizedFormat(
            "the %llu scenarios of the sweep make %llu steps in all, more than the limit of %llu "
            "steps of a sweep",
            static_cast<Count>(scenarios), static_cast<Count>(total),
            static_cast<Count>(limits.sweep)),
        console::Localized(
            "a large study is better spread over several machines (README, Studies)"));
  }
}

void CheckMocRunLength(double duration, double time_step, const StepLimits& limits) {
  const double steps = std::ceil(duration / time_step - 1e-9);
  if (steps > static_cast<double>(limits.run)) {
    throw UsageError(
        console::LocalizedFormat(
            "the grid's step of %s s makes %.0f steps up to the end, more than "
            "the limit of %llu steps of a run",
            Shown(time_step).c_str(), steps, static_cast<Count>(limits.run)),
        console::Localized("a coarser grid (--reaches, --dx, --step) or an earlier end"));
  }
}

}  // namespace batch
