// The settings of a study beyond the seven dialog parameters, each written once: its option,
// the SWEEP.csv column that records it, its unit and help line, what values it takes and its
// default. They belong to the batch program only: the console program's run is fixed. With none
// of them given a run is the documented one, file for file.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/message_catalog.h"
#include "driver/parameter_table.h"
#include "model/study.h"

namespace batch {

enum class Setting {
  kStroke,
  kFinalOpening,
  kClosureShape,
  kEnd,
  kStep,
  kValveTable,
  kSupplyTable,
  kStart,
  kEngine,
  kReaches,
  kWaveSpeedTolerance,
  kFriction,
  kCavitation,
  kPipeline,
  kDx,
  kDevices,
  kControlValveStroke,
};
inline constexpr int kSettingCount = 17;

// What a setting's value is, and so whether a sweep can take it.
enum class SettingKind {
  kNonNegative,  // a number ≥ 0
  kPositive,     // a number > 0
  kOpening,      // a number from 0 to 1
  kFile,         // a table file
  kStart,        // "rest" or "steady"
  kEngine,       // "lumped" or "moc"
  kFriction,     // "quasi-steady" or "unsteady"
  kCavitation,   // "floor" or "dvcm"
  kCount,        // a whole number from 1 to kMostCount
  kPercent,      // a number above 0 up to kMostPercent
};

inline constexpr int kMostCount = 10000;
inline constexpr double kMostPercent = 50;

struct Options;  // batch/options.h

constexpr unsigned SettingBit(Setting s) { return 1u << static_cast<int>(s); }
constexpr unsigned ParameterBit(driver::Parameter p) { return 1u << static_cast<int>(p); }
static_assert(kSettingCount <= 32 && driver::kParameterCount <= 32);

// What a table file of a setting brings into the options (batch/options.cc): read and checked
// whole before anything runs, each throwing UsageError naming the file, the row and the value.
void LoadValveTable(Options& options);
void LoadSupplyTable(Options& options);
void LoadPipelineTable(Options& options);

struct SettingRow {
  const char* option;      // "stroke": --stroke, --sweep stroke=…
  const char* csv_column;  // its column in SWEEP.csv
  const char* unit;        // in help, translatable: "s"; "" for none
  const char* help;        // translatable
  SettingKind kind;
  const char* default_text;  // the documented run's value; nullptr: none (no table, no --dx)
  // Read by the characteristics engine alone: refused unless the engine is named (a sweep's
  // lumped scenarios leave it unread) or a network runs.
  bool moc_only = false;
  // What it does not go with: the settings (bits of SettingBit) and the dialog's parameters (bits
  // of ParameterBit) it replaces, and the sentence that says so, its %s the other's option
  // (translatable).
  unsigned excluded_settings = 0;
  unsigned excluded_parameters = 0;
  const char* exclusion = nullptr;
  // What its value brings into the options once they are checked (a table file read and checked
  // whole); nullptr: nothing beyond the value's text.
  void (*load)(Options&) = nullptr;
  // Read by a run on a network file alone: refused without --network.
  bool network_only = false;
};

inline constexpr std::array<SettingRow, kSettingCount> kSettings = {{
    {"stroke", "stroke_s", console::Translatable("s"),
     console::Translatable("the valve's stroke: from --close to shut (0 — at once)"),
     SettingKind::kNonNegative, "0"},
    {"final-opening", "final_opening", "",
     console::Translatable("the opening at the end of the stroke, 0…1 (0 — shut)"),
     SettingKind::kOpening, "0"},
    {"closure-shape", "closure_shape", "",
     console::Translatable("the exponent m of the opening's curve (1 − t/S)^m"),
     SettingKind::kPositive, "1"},
    {"end", "end_s", console::Translatable("s"), console::Translatable("the end time of the run"),
     SettingKind::kPositive, "10.1"},
    {"step", "step_s", console::Translatable("s"), console::Translatable("the time step"),
     SettingKind::kPositive, "0.0001"},
    {"valve-table", "valve_table", console::Translatable("FILE"),
     console::Translatable("the valve's opening over time: lines «t opening»"), SettingKind::kFile,
     nullptr, false,
     SettingBit(Setting::kStroke) | SettingBit(Setting::kFinalOpening) |
         SettingBit(Setting::kClosureShape),
     0, console::Translatable("--valve-table gives the whole closure, --%s does not go with it"),
     LoadValveTable},
    {"supply-table", "supply_table", console::Translatable("FILE"),
     console::Translatable(
         "the inlet pressure over time: lines «t kPa» (instead of --p100 and --rise)"),
     SettingKind::kFile, nullptr, false, 0,
     ParameterBit(driver::Parameter::kP100) | ParameterBit(driver::Parameter::kPressureRiseTime),
     console::Translatable(
         "--supply-table replaces the pressure rise law, --%s does not go with it"),
     LoadSupplyTable},
    {"start", "start", "rest|steady",
     console::Translatable("the start: at rest (rest) or from the steady flow"),
     SettingKind::kStart, "rest"},
    {"engine", "engine", "lumped|moc",
     console::Translatable("the engine: lumped segments (the documented run) or characteristics"),
     SettingKind::kEngine, "lumped"},
    {"reaches", "reaches", "",
     console::Translatable("moc: reaches of the soonest crossed pipe (refines the grid)"),
     SettingKind::kCount, "1", true},
    {"wave-speed-tolerance", "wave_speed_tolerance_pct", "%",
     console::Translatable("moc: the largest change of a wave speed that fits the grid"),
     SettingKind::kPercent, "1", true},
    {"friction", "friction", "quasi-steady|unsteady",
     console::Translatable("moc: the steady laws, or with Brunone's unsteady term"),
     SettingKind::kFriction, "quasi-steady", true},
    {"cavitation", "cavitation", "floor|dvcm",
     console::Translatable("moc: the floor of -95.7 kPa, or vapour cavities that collapse"),
     SettingKind::kCavitation, "floor", true},
    {"pipeline", "pipeline", console::Translatable("FILE"),
     console::Translatable("the line as a pipeline table of 1 … 100000 rows (instead of --dir)"),
     SettingKind::kFile, nullptr, false, 0, 0, nullptr, LoadPipelineTable},
    {"dx", "dx_m", console::Translatable("m"),
     console::Translatable("moc: the longest reach (instead of --reaches)"), SettingKind::kPositive,
     nullptr, true, SettingBit(Setting::kReaches), 0,
     console::Translatable("--dx and --%s both set the grid: give one of them")},
    {"devices", "devices", console::Translatable("FILE"),
     console::Translatable("moc: the devices, a row each (README, Devices)"), SettingKind::kFile,
     nullptr},
    {"control-valve-stroke", "control_valve_stroke_s", console::Translatable("s"),
     console::Translatable("network: a control valve's full stroke (0 — ideal control)"),
     SettingKind::kNonNegative, "0", false, 0, 0, nullptr, nullptr, true},
}};

inline const SettingRow& RowOf(Setting setting) { return kSettings[static_cast<int>(setting)]; }

// Whether the setting's value is a word of a few choices rather than a number or a file.
inline bool WordValued(const SettingRow& row) {
  return row.kind == SettingKind::kStart || row.kind == SettingKind::kEngine ||
         row.kind == SettingKind::kFriction || row.kind == SettingKind::kCavitation;
}

// Whether --sweep takes the setting: the numbers and the engine do.
inline bool Sweepable(const SettingRow& row) {
  return row.kind != SettingKind::kFile && row.kind != SettingKind::kStart;
}

// The settings of one run as given (texts, as typed; an absent one keeps its default), and what
// they come to. This is what a run's records read of its scenario.
struct StudySettings {
  std::array<std::optional<std::string>, kSettingCount> given;
  // A device's column set by its name (vessel1.gas_volume_m3) and value, given or swept, in the
  // order given: they go after the settings wherever those are recorded.
  std::vector<std::pair<std::string, std::string>> device_values;

  bool Given(Setting s) const { return given[static_cast<int>(s)].has_value(); }
  bool AnyGiven() const;
  // The number of a numeric setting, its default when not given.
  double Number(Setting s) const;
  // That number as the model keeps it, a real: the end time and the step.
  float Real(Setting s) const { return static_cast<float>(Number(s)); }
  bool SteadyStart() const {
    return Given(Setting::kStart) && *given[static_cast<int>(Setting::kStart)] == "steady";
  }
  bool MocEngine() const { return Word(Setting::kEngine) == "moc"; }
  // The word of a setting of choices, its default when not given.
  std::string_view Word(Setting s) const {
    const auto& value = given[static_cast<int>(s)];
    return value ? std::string_view(*value) : std::string_view(RowOf(s).default_text);
  }
};

// What is wrong with a value of the setting, or nothing (a file is only checked as text here).
std::optional<std::string> SettingValueProblem(const SettingRow& row, std::string_view value);

// A table file of rows "time value" (blanks, a tab or one comma between; empty lines and lines
// starting with # skipped), times strictly increasing, each value within [least, most].
// value_scale converts a value to SI; what names the file (translatable). Throws UsageError naming
// the file, the row and the value when the file is missing, no regular file, or a row is wrong.
pipesurge::TimeTable ReadTimeTable(const std::string& path, const char* what, double least,
                                   double most, double value_scale);

}  // namespace batch
