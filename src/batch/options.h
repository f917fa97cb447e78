// The command line of pipesurge-batch, checked in full before anything is read or computed.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/parameter_dialog.h"
#include "driver/parameter_table.h"

namespace batch {

// The seven answers in the dialog's order, as texts in the console's answer syntax (CP866).
using Answers = std::array<std::string, driver::kParameterCount>;

// One swept parameter and its values (answer texts), in the order given.
struct SweepAxis {
  int parameter = 0;  // index in the dialog's order
  std::vector<std::string> values;
};

struct Options {
  enum class Action { kRun, kHelp, kVersion };
  Action action = Action::kRun;
  std::string dir;  // segment files; "" is the current folder
  std::optional<std::string> answers_file;
  // Answer texts given as options; they override the answers file.
  std::array<std::optional<std::string>, driver::kParameterCount> parameters;
  std::optional<std::string> out;  // when not given: the segment folder
  bool csv = false;
  bool summary = false;
  std::vector<SweepAxis> sweep;  // empty: one run
  int jobs = 0;                  // 0: as many as processors are available
  // The run's figures: the pipe's pressure class (kPa, as given), and no summary printed.
  std::optional<std::string> rating;
  bool quiet = false;
  bool report = false;  // REPORT.html after the run or the sweep

  const std::string& out_folder() const { return out ? *out : dir; }
};

// Throws UsageError for an unknown option, a missing or bad value, an option given twice, a
// parameter neither given nor in an answers file, a bad sweep list, and a parameter's value
// (given or swept) that the dialog run would refuse as meaningless (driver::AnswerProblem). --help
// and --version win over whatever follows them.
Options ParseOptions(const std::vector<std::string_view>& arguments);

// The pipe's pressure class in Pa, when given.
std::optional<double> RatingPascals(const Options& options);

// The text of --help.
std::string HelpText();

// Scenarios a sweep may have at most, over all its axes.
inline constexpr size_t kMaxScenarios = 10000;

}  // namespace batch
