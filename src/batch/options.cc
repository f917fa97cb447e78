// Parsing the command line.
#include "batch/options.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>
#include <memory>

#include "batch/moc_devices.h"
#include "batch/option_values.h"
#include "batch/pipeline_table.h"
#include "batch/run_limits.h"
#include "batch/usage_error.h"
#include "console/error.h"
#include "console/message_catalog.h"
#include "study/texts.h"
#include "textio/number_syntax.h"
#include "tools/texts.h"

namespace batch {

namespace {

using driver::kParameters;

// Upper end of -j. ParseJobs prints it in its message too, so the text follows a change made here.
constexpr int kMaxJobs = 1024;
// Upper end of --retry. The lower end is 0, which CheckScheduler treats like no retry at all.
constexpr int kMaxRetries = 100;

// Callers pass Quoted(...).c_str() straight into a format call: the temporary string lives until
// that call's full expression ends, so the pointer must not be kept beyond it.
std::string Quoted(std::string_view text) { return "«" + std::string(text) + "»"; }

// Characters, not bytes, of UTF-8 text: for lining up columns.
size_t CharacterCount(std::string_view text) {
  size_t count = 0;
  // In UTF-8 a byte whose top two bits are 10 continues a character, so only the other bytes
  // count. For "kg/m³" that is 6 bytes but 5 characters.
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// The names that the help and the message for an unknown swept name offer: the parameters, then
// the settings that may be swept. Event fields and device columns are accepted by ParseSweep too
// but are not listed here.
std::string ParameterNames() {
  std::string names;
  for (const driver::ParameterRow& p : kParameters) {
    if (!names.empty()) names += ", ";
    names += p.option;
  }
  for (const SettingRow& s : kSettings) {
    if (Sweepable(s)) names += std::string(", ") + s.option;
  }
  return names;
}

// "  --density kg/m³     liquid density", a line per parameter, the names in column 23.
std::string ParameterHelp() {
  constexpr size_t kNameColumn = 22;
  std::string lines;
  for (const driver::ParameterRow& p : kParameters) {
    std::string line = std::string("  --") + p.option + " " + console::Localized(p.tool_unit);
    const size_t width = CharacterCount(line);
    // With the 17 characters of "  --density kg/m³" 5 blanks follow. A line that already fills the
    // 22 still gets one blank, so the name never runs into the unit.
    line += std::string(width < kNameColumn ? kNameColumn - width : 1, ' ');
    lines += line + console::Localized(p.tool_name) + "\n";
  }
  return lines;
}

// Returns the error instead of throwing it, so that the throw stays visible at the place of the
// check.
UsageError TwiceGiven(std::string_view name) {
  return UsageError(console::LocalizedFormat("%s is given twice", Quoted(name).c_str()));
}

// "  --stroke s          the valve's stroke …", a line per study setting, as ParameterHelp.
std::string SettingHelp() {
  constexpr size_t kNameColumn = 22;
  std::string lines;
  for (const SettingRow& s : kSettings) {
    std::string line = std::string("  --") + s.option;
    // A setting without a unit has an empty string here, not a null pointer, since the first
    // character is read unconditionally.
    if (*s.unit != 0) line += std::string(" ") + console::Localized(s.unit);
    const size_t width = CharacterCount(line);
    line += std::string(width < kNameColumn ? kNameColumn - width : 1, ' ');
    lines += line + console::Localized(s.help) + "\n";
  }
  return lines;
}

// Takes the name without its leading "--" and compares it whole, so abbreviations are not found.
// The index is also the value of driver::Parameter, as the casts elsewhere in this file rely on,
// so the table must keep the enumeration's order.
int FindParameter(std::string_view name) {
  for (int k = 0; k < driver::kParameterCount; ++k) {
    if (name == kParameters[k].option) return k;
  }
  return -1;
}

// The index is the value of Setting in the same way, and the position of the setting's text in
// settings.given.
int FindSetting(std::string_view name) {
  for (int k = 0; k < kSettingCount; ++k) {
    if (name == kSettings[k].option) return k;
  }
  return -1;
}

// A parameter's index, kParameterCount + a sweepable setting's, or -1.
int FindSwept(std::string_view name) {
  if (const int k = FindParameter(name); k >= 0) return k;
  if (const auto field = EventFieldNamed(name)) {
    // An event field takes two numbers per event, even for the first field and odd for the
    // duration: event 3 with its duration gives kEventFieldBase + 7. SweepName and CheckNetworkRun
    // take it apart again with / 2 and % 2, so the three must change together.
    return kEventFieldBase + 2 * field->event + (field->duration ? 1 : 0);
  }
  // A setting that may not be swept falls through to -1, and ParseSweep then reports its name like
  // one that does not exist.
  if (const int k = FindSetting(name); k >= 0 && Sweepable(kSettings[k])) {
    return driver::kParameterCount + k;
  }
  return -1;
}

// The arguments one at a time; a value either follows "=" or is the next argument.
class ArgumentReader {
 public:
  // Keeps a reference, not a copy: the vector must outlive the reader, and the names and values
  // handed out are views of the caller's text.
  explicit ArgumentReader(const std::vector<std::string_view>& arguments) : arguments_(arguments) {}

  // Moves to the next option and returns false at the end. It drops the attached value of the
  // previous option, so one that was never asked for cannot leak into the next.
  bool Next() {
    if (at_ == arguments_.size()) return false;
    const std::string_view argument = arguments_[at_++];
    name_ = argument;
    attached_.reset();
    if (argument.starts_with("--")) {
      // The first "=" splits, so --sweep=close=5 gives the name --sweep and the value close=5.
      // Written as two arguments, close=5 is taken whole by Value and never comes through here.
      const size_t equals = argument.find('=');
      if (equals != std::string_view::npos) {
        name_ = argument.substr(0, equals);
        attached_ = argument.substr(equals + 1);
      }
    } else if (argument.starts_with("-j") && argument.size() > 2) {
      // The short form -j4 becomes the name -j with the value 4, so the parser sees the same as
      // for "-j 4".
      name_ = "-j";
      attached_ = argument.substr(2);
    }
    return true;
  }

  std::string_view name() const { return name_; }

  // Call it once per option: without an attached value each call consumes one more argument. The
  // next argument is taken as it stands, even with a leading "-", which lets a negative number be
  // a value but also makes "--dir --csv" name a folder "--csv".
  std::string_view Value() {
    std::string_view value;
    if (attached_) {
      value = *attached_;
    } else if (at_ < arguments_.size()) {
      value = arguments_[at_++];
    } else {
      throw UsageError(console::LocalizedFormat("%s has no value", Quoted(name_).c_str()));
    }
    // Catches both forms, "--out=" and an empty argument after --out, so no branch of ParseOptions
    // has to deal with an empty value.
    if (value.empty())
      throw UsageError(console::LocalizedFormat("%s has an empty value", Quoted(name_).c_str()));
    return value;
  }

  // Every option that is a mere flag has to call this, or "--csv=no" would be read as --csv. An
  // attached value that is empty, as in "--csv=", is refused as well.
  void NoValue() const {
    if (attached_)
      throw UsageError(console::LocalizedFormat("%s takes no value", Quoted(name_).c_str()));
  }

 private:
  const std::vector<std::string_view>& arguments_;
  // Index of the next unread argument; both Next and Value advance it.
  size_t at_ = 0;
  std::string_view name_;
  // Holds a value only if one was written into the same argument; an empty one is still present,
  // which is how "--out=" differs from "--out".
  std::optional<std::string_view> attached_;
};

// Stores an option's value and refuses a second one, even if it is equal. T is built explicitly
// because a std::string does not convert implicitly from a view; such a slot then owns its copy of
// the text.
template <typename T>
void SetOnce(std::optional<T>& slot, std::string_view value, std::string_view name) {
  if (slot) throw TwiceGiven(name);
  slot = T(value);
}

// Gives nothing for whatever is not entirely a number within the bounds, both included. from_chars
// skips no blanks and takes no "+", so " 4" and "+4" fail; "4x" fails because the end is not
// reached, and a number too large for int comes back as an error, not wrapped.
std::optional<int> WholeNumber(std::string_view text, int least, int most) {
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number < least || number > most) {
    return std::nullopt;
  }
  return number;
}

int ParseJobs(std::string_view text) {
  const std::optional<int> jobs = WholeNumber(text, 1, kMaxJobs);
  if (!jobs) {
    throw UsageError(console::LocalizedFormat(
        "number of simultaneous runs %s: expected a whole number from 1 to %d",
        Quoted(text).c_str(), kMaxJobs));
  }
  return *jobs;
}

// As ParseJobs, but the message names the option and the bounds come from the caller.
int ParseCount(std::string_view name, std::string_view text, int least, int most) {
  const std::optional<int> count = WholeNumber(text, least, most);
  if (!count) {
    throw UsageError(console::LocalizedFormat("%s %s: expected a whole number from %d to %d",
                                              Quoted(name).c_str(), Quoted(text).c_str(), least,
                                              most));
  }
  return *count;
}

// A value that goes into the job script's directives, which end at a line end.
std::string OneLine(std::string_view name, std::string_view value) {
  // A line break would end the directive and turn the rest of the value into a script line of its
  // own. The NUL is looked for separately because the string of characters given to find_first_of
  // ends at its first NUL.
  if (value.find_first_of("\n\r") != std::string_view::npos || value.find('\0') != value.npos) {
    throw UsageError(
        console::LocalizedFormat("%s: the value must be one line", Quoted(name).c_str()));
  }
  return std::string(value);
}

// The options of a sweep on Slurm go with --scheduler slurm and a sweep, and the local ones not.
void CheckScheduler(const Options& options, const std::vector<std::string_view>& slurm_given,
                    bool jobs_given) {
  if (options.scheduler == Scheduler::kLocal) {
    // Asks whether the option was written, not what it holds: --retry 0 is refused here too. The
    // first one on the command line is named.
    if (!slurm_given.empty()) {
      throw UsageError(console::LocalizedFormat("%s belongs to --scheduler slurm",
                                                Quoted(slurm_given.front()).c_str()));
    }
    return;
  }
  if (options.sweep.empty()) {
    throw UsageError(console::Localized("--scheduler slurm runs a sweep: --sweep is missing"));
  }
  if (jobs_given) {
    throw UsageError(console::Localized("-j belongs to the local scheduler"),
                     console::Localized("on Slurm: --array-limit N"));
  }
  // Retrying and reporting both need finished tasks, and --no-wait ends before that. If both are
  // given, the message names --report.
  if (options.slurm.no_wait && (options.slurm.retry > 0 || options.report)) {
    throw UsageError(
        console::LocalizedFormat("--no-wait does not wait for the tasks: %s needs them done",
                                 options.report ? "--report" : "--retry"),
        console::LocalizedFormat("later: %s --gather FOLDER --report", kProgramName));
  }
  // The message names just one of the conflicting options, in the order --no-wait, --report,
  // --retry.
  if (options.slurm.dry_run &&
      (options.slurm.no_wait || options.slurm.retry > 0 || options.report)) {
    throw UsageError(
        console::LocalizedFormat("--dry-run submits nothing: %s goes with a submission",
                                 options.slurm.no_wait ? "--no-wait"
                                 : options.report      ? "--report"
                                                       : "--retry"),
        console::LocalizedFormat("after submitting the script: %s --gather FOLDER --report",
                                 kProgramName));
  }
}

// Turns NAME=LIST into an axis with every value already checked, so a bad one is refused before
// any scenario starts. The name is looked up among parameters, event fields and settings first,
// and as a device column only after that fails.
SweepAxis ParseSweep(std::string_view text) {
  const std::string hint =
      console::Localized("example: --sweep close=5,7.3 or --sweep close=4:8:0.5");
  const size_t equals = text.find('=');
  if (equals == std::string_view::npos) {
    throw UsageError(
        console::LocalizedFormat("--sweep %s: expected NAME=LIST", Quoted(text).c_str()), hint);
  }
  SweepAxis axis;
  axis.parameter = FindSwept(text.substr(0, equals));
  // A device column has no row in the tables, so the axis carries the name itself beside the
  // marker kDeviceValueAxis. Only the number syntax is checked here; CheckDevices tries the values
  // on the table once that is read.
  if (axis.parameter < 0 && IsDeviceValueName(text.substr(0, equals))) {
    axis.parameter = kDeviceValueAxis;
    axis.device_value = text.substr(0, equals);
    try {
      axis.values = ExpandValueList(text.substr(equals + 1));
    } catch (const UsageError& error) {
      // The list functions know nothing of the option they serve, so the message gets the whole
      // --sweep text in front while the hint is passed on unchanged.
      throw UsageError("--sweep " + Quoted(text) + ": " + error.what(), error.hint());
    }
    for (const std::string& value : axis.values) {
      if (const auto problem = NumberTextProblem(value)) {
        throw UsageError(console::LocalizedFormat("--sweep %s: value %s: %s", Quoted(text).c_str(),
                                                  Quoted(value).c_str(), problem->c_str()));
      }
    }
    return axis;
  }
  if (axis.parameter < 0) {
    throw UsageError(
        console::LocalizedFormat("--sweep %s: unknown parameter %s", Quoted(text).c_str(),
                                 Quoted(text.substr(0, equals)).c_str()),
        console::LocalizedFormat("possible: %s", ParameterNames().c_str()));
  }
  try {
    // Negative for anything but a setting, so the test before && also keeps kSettings from being
    // indexed out of range. Settings whose values are words need the word list; the rest go
    // through the numeric one with its ranges.
    const int setting = SettingIndex(axis.parameter);
    axis.values = setting >= 0 && WordValued(kSettings[setting])
                      ? ExpandWordList(text.substr(equals + 1))
                      : ExpandValueList(text.substr(equals + 1));
  } catch (const UsageError& error) {
    throw UsageError("--sweep " + Quoted(text) + ": " + error.what(), error.hint());
  }
  for (const std::string& value : axis.values) {
    // The same check as for the option given on its own, so a value is good in a sweep exactly
    // when it is good there.
    if (const auto problem = CommandLineValueProblem(axis.parameter, value)) {
      throw UsageError(console::LocalizedFormat("--sweep %s: value %s: %s", Quoted(text).c_str(),
                                                Quoted(value).c_str(), problem->c_str()));
    }
  }
  return axis;
}

// The index is in the numbering of FindSwept, so a setting has to be passed with kParameterCount
// added.
bool Swept(const Options& options, int index) {
  for (const SweepAxis& axis : options.sweep) {
    if (axis.parameter == index) return true;
  }
  return false;
}

// Given as an option or swept.
bool SettingChosen(const Options& options, Setting s) {
  return options.settings.Given(s) || Swept(options, driver::kParameterCount + static_cast<int>(s));
}

// The counterpart of SettingChosen for a parameter. No offset is needed, because parameters come
// first in the numbering.
bool ParameterChosen(const Options& options, driver::Parameter p) {
  return options.parameters[static_cast<int>(p)] || Swept(options, static_cast<int>(p));
}

// Whether a scenario runs the lumped engine.
bool LumpedScenarios(const Options& options) {
  for (const SweepAxis& axis : options.sweep) {
    // A swept engine decides by its list: one "lumped" among the values is enough, since that
    // scenario will have to run. Without such a sweep the one engine of the settings counts.
    if (SettingIndex(axis.parameter) == static_cast<int>(Setting::kEngine)) {
      return std::find(axis.values.begin(), axis.values.end(), "lumped") != axis.values.end();
    }
  }
  return !options.settings.MocEngine();
}

// The table read in full, and refused where a scenario's engine cannot run it.

// The devices' table read, and every value that a run gives one of its columns tried on it.
void CheckDevices(Options& options) {
  const StudySettings& settings = options.settings;
  const bool devices = settings.Given(Setting::kDevices);
  std::vector<std::string> named;  // each value of a device's column, as the command line has it
  for (const auto& [name, value] : settings.device_values) named.push_back("--" + name);
  for (const SweepAxis& axis : options.sweep) {
    if (axis.parameter == kDeviceValueAxis) named.push_back("--sweep " + axis.device_value);
  }
  if (!devices) {
    // Without --devices there is nothing to read, and that is fine as long as no column is set or
    // swept.
    if (named.empty()) return;
    throw UsageError(console::LocalizedFormat(
        "%s sets a device's column: the devices come from --devices FILE", named[0].c_str()));
  }
  if (!settings.MocEngine()) {
    throw UsageError(console::Localized(
        "--devices belongs to --engine moc: the devices are elements of the characteristics "
        "engine, and the lumped engine's segments have none"));
  }
  options.devices = ReadStudyDevices(*settings.given[static_cast<int>(Setting::kDevices)]);
  try {
    // Tries the run's own column values first. A failure is turned into a UsageError, so that it
    // counts as a mistake on the command line like the other checks.
    DevicesOfRun(*options.devices, settings);
  } catch (const console::Error& error) {
    throw UsageError(std::string("--") + error.what());
  }
  for (const SweepAxis& axis : options.sweep) {
    if (axis.parameter != kDeviceValueAxis) continue;
    for (const std::string& value : axis.values) {
      // A fresh copy for each value, so that a tried value does not stay for the next. Each axis
      // is tried by itself on top of the given columns; combinations of two swept columns are not
      // formed here.
      StudySettings scenario = settings;
      scenario.device_values.emplace_back(axis.device_value, value);
      try {
        DevicesOfRun(*options.devices, scenario);
      } catch (const console::Error& error) {
        throw UsageError(std::string("--sweep ") + error.what());
      }
    }
  }
}

// Settings that exclude each other, and the tables read (before anything is computed).
void CheckSettings(Options& options) {
  // True if --engine was given or swept, whichever engine it names. For a network run it is always
  // true, because CheckNetworkRun has filled the engine in by then.
  const bool engine_named = SettingChosen(options, Setting::kEngine);
  for (int k = 0; k < kSettingCount; ++k) {
    const Setting s = static_cast<Setting>(k);
    const SettingRow& row = kSettings[static_cast<size_t>(k)];
    if (!SettingChosen(options, s)) continue;
    for (int other = 0; other < kSettingCount; ++other) {
      const Setting o = static_cast<Setting>(other);
      // Both loops run over all the settings, so it is enough for one row of an excluded pair to
      // name the other. A row must not carry its own bit: the inner loop does not skip the row
      // itself and would refuse it whenever it is chosen.
      if ((row.excluded_settings & SettingBit(o)) && SettingChosen(options, o)) {
        throw UsageError(console::LocalizedFormat(row.exclusion, RowOf(o).option));
      }
    }
    for (int other = 0; other < driver::kParameterCount; ++other) {
      const driver::Parameter p = static_cast<driver::Parameter>(other);
      if ((row.excluded_parameters & ParameterBit(p)) && ParameterChosen(options, p)) {
        throw UsageError(console::LocalizedFormat(row.exclusion, driver::RowOf(p).option));
      }
    }
    if (row.network_only && !options.network.file) {
      throw UsageError(console::LocalizedFormat("--%s belongs to --network FILE.inp", row.option));
    }
    if (row.moc_only && !engine_named && !options.network.file) {
      throw UsageError(console::LocalizedFormat("--%s belongs to --engine moc", row.option));
    }
  }
  // Files are opened only after all the exclusions have passed. A loader runs only for a setting
  // that was given, not for one merely swept, because the loaders read the file's name from
  // settings.given without testing it.
  for (const SettingRow& row : kSettings) {
    if (row.load && options.settings.Given(static_cast<Setting>(&row - kSettings.data()))) {
      row.load(options);
    }
  }
  CheckDevices(options);
}

// A network run: its own options only with --network, and none of the segment line's.
void CheckNetworkRun(Options& options) {
  NetworkRunOptions& network = options.network;
  if (!network.file) {
    // Times of events count as network options in both forms, set by an option of their own or
    // swept, and neither has any meaning without a network.
    bool event_swept = !network.event_fields.empty();
    for (const SweepAxis& axis : options.sweep)
      event_swept = event_swept || IsEventField(axis.parameter);
    if (!network.events.empty() || network.watch_text || network.demands || network.wave_speeds ||
        network.nodes || event_swept) {
      throw UsageError(
          console::Localized("--event, --watch, --demands, --wave-speeds and --nodes belong "
                             "to --network FILE.inp"));
    }
    return;
  }
  // Has to come before the engine is filled in below, or an engine named by the user would be
  // overwritten without a word.
  if (SettingChosen(options, Setting::kEngine) &&
      options.settings.Word(Setting::kEngine) != "moc") {
    throw UsageError(console::Localized(
        "--network runs on the characteristics engine: --engine lumped does not go with it"));
  }
  if (options.settings.Given(Setting::kStart) && !options.settings.SteadyStart()) {
    throw UsageError(
        console::Localized("--network starts from the network's steady state: "
                           "--start rest does not go with it"));
  }
  // Recorded as though it had been typed, so the later checks, which look only at the settings,
  // find an engine chosen.
  options.settings.given[static_cast<int>(Setting::kEngine)] = "moc";
  // The time options were only collected while reading, so they may stand before or after the
  // --event they belong to; they are applied now that all events are known.
  ApplyEventFields(network);
  for (const SweepAxis& axis : options.sweep) {
    if (!IsEventField(axis.parameter)) continue;
    // Undoes the numbering of FindSwept: with 7 above kEventFieldBase the event is 3 and the field
    // its duration.
    RequireEventField(network, {(axis.parameter - kEventFieldBase) / 2,
                                (axis.parameter - kEventFieldBase) % 2 == 1});
  }
  options.settings.given[static_cast<int>(Setting::kStart)] = "steady";
  for (const Setting s : {Setting::kStroke, Setting::kFinalOpening, Setting::kClosureShape,
                          Setting::kValveTable, Setting::kSupplyTable, Setting::kPipeline}) {
    if (SettingChosen(options, s)) {
      throw UsageError(console::LocalizedFormat(
          "--%s belongs to the segment line: a network starts from its steady state and its "
          "valves close by --event",
          RowOf(s).option));
    }
  }
  // The elastic modulus is the one parameter a network run still takes from the command line;
  // CheckComplete asks for it.
  for (int k = 0; k < driver::kParameterCount; ++k) {
    const auto p = static_cast<driver::Parameter>(k);
    if (p != driver::Parameter::kElasticModulus && ParameterChosen(options, p)) {
      throw UsageError(console::LocalizedFormat(
          "--%s belongs to the segment line: a network's liquid and heads are its file's",
          kParameters[k].option));
    }
  }
  if (!options.dir.empty() || options.csv) {
    throw UsageError(console::LocalizedFormat("%s belongs to the segment line, not to --network",
                                              options.csv ? "--csv" : "--dir"));
  }
}

// Checks the sweeps against the single options and each other, then that nothing needed is
// missing. It opens no file, so a plain omission is reported before any table is read.
void CheckComplete(const Options& options) {
  for (const SweepAxis& axis : options.sweep) {
    // Axes are compared by name, not by index: all device columns share kDeviceValueAxis, and only
    // their names tell them apart.
    const std::string name = AxisName(axis);
    const int setting = SettingIndex(axis.parameter);
    bool given = false;
    if (axis.parameter == kDeviceValueAxis) {
      for (const auto& value : options.settings.device_values) given = given || value.first == name;
    } else if (!IsEventField(axis.parameter)) {
      given = setting < 0 ? options.parameters[axis.parameter].has_value()
                          : options.settings.given[setting].has_value();
    }
    if (given) {
      throw UsageError(console::LocalizedFormat("%s is given both as --%s and in --sweep",
                                                Quoted(name).c_str(), name.c_str()));
    }
    for (const SweepAxis& other : options.sweep) {
      // Comparing addresses skips the axis itself, which would otherwise always match its own
      // name.
      if (&other != &axis && AxisName(other) == name) {
        throw UsageError(
            console::LocalizedFormat("%s is swept in two --sweep", Quoted(name).c_str()),
            console::Localized("the values of one parameter are written as one list: close=5,6,7"));
      }
    }
  }
  size_t scenarios = 1;
  for (const SweepAxis& axis : options.sweep) {
    scenarios *= axis.values.size();
    // Tested after each factor, so the product stays small enough not to overflow. Lists of 3 and
    // 4 values make 12 scenarios; without a sweep the count stays 1.
    if (scenarios > kMaxScenarios) {
      throw UsageError(
          console::LocalizedFormat("a sweep of more than %zu scenarios", kMaxScenarios),
          console::Localized(
              "a large study is better spread over several machines (README, Studies)"));
    }
  }
  if (options.summary && !options.sweep.empty()) {
    throw UsageError(console::Localized("--summary belongs to a single run"),
                     console::Localized("the summary of a sweep goes into SWEEP.csv"));
  }
  if (options.quiet && options.summary) {
    throw UsageError(console::Localized(study::texts::kQuietWithSummary));
  }
  // The answers file is to supply what the options leave out, so nothing is counted as missing
  // here.
  if (options.answers_file) return;
  if (options.network.file) {
    if (!ParameterChosen(options, driver::Parameter::kElasticModulus)) {
      throw UsageError(console::Localized("not given: --modulus"),
                       console::Localized("a network run takes the wave speed √(K/ρ) from it"));
    }
    return;
  }
  // All the missing options are gathered into one message, so the user need not run the program
  // once for each. A swept parameter counts as given.
  std::string missing;
  const bool supply_table = options.settings.Given(Setting::kSupplyTable);
  for (int k = 0; k < driver::kParameterCount; ++k) {
    const auto p = static_cast<driver::Parameter>(k);
    if (ParameterChosen(options, p)) continue;
    // The supply table stands in for the rise law's two parameters.
    if (supply_table &&
        (p == driver::Parameter::kP100 || p == driver::Parameter::kPressureRiseTime)) {
      continue;
    }
    if (!missing.empty()) missing += ", ";
    missing += std::string("--") + kParameters[k].option;
  }
  if (!missing.empty()) {
    throw UsageError(
        console::LocalizedFormat("not given: %s", missing.c_str()),
        console::Localized("give them, or take the answers from a file: --answers FILE"));
  }
}

}  // namespace

// Runs from CheckSettings, and only when --pipeline was given: the file's name is read without a
// test.
void LoadPipelineTable(Options& options) {
  if (!options.dir.empty()) {
    throw UsageError(console::Localized("--pipeline gives the line, --dir does not go with it"),
                     console::Localized("the output goes to --out FOLDER"));
  }
  auto table = std::make_shared<PipelineTable>(
      ReadPipelineTableFile(*options.settings.given[static_cast<int>(Setting::kPipeline)]));
  // The table is refused if even one scenario of an engine sweep would run the lumped engine,
  // although the others could use it.
  if (LumpedScenarios(options)) {
    if (const std::optional<std::string> refusal = LumpedEngineRefusal(*table)) {
      throw UsageError(*refusal);
    }
  }
  // Stored only after the refusal check, so options never holds a table that was turned down.
  options.pipeline = std::move(table);
}

void LoadValveTable(Options& options) {
  options.valve_table =
      ReadTimeTable(*options.settings.given[static_cast<int>(Setting::kValveTable)],
                    console::Translatable("the valve closing file"), 0, 1, 1);
}

// The file's values are a thousand times smaller than the model's. Dividing the largest float,
// about 3.4E38, by 1000 gives a bound of about 3.4E35 in the file's unit, so a value within it
// still fits a float after the conversion.
void LoadSupplyTable(Options& options) {
  constexpr double kPascalsPerKilopascal = 1000;
  // The supply pressure goes into the model as a real, in Pa.
  constexpr double kLargest = std::numeric_limits<float>::max() / kPascalsPerKilopascal;
  options.supply_table = ReadTimeTable(
      *options.settings.given[static_cast<int>(Setting::kSupplyTable)],
      console::Translatable("the inlet pressure file"), -kLargest, kLargest, kPascalsPerKilopascal);
}

// Reads the arguments in one pass, then checks them against each other, since options may come in
// any order. Values are checked one by one while reading; whatever depends on a second option
// waits for the end. Mistakes leave as UsageError, and the first one found ends the reading.
Options ParseOptions(const std::vector<std::string_view>& arguments) {
  Options options;
  // Texts kept only while parsing: SetOnce needs them to notice a second use, and for jobs the
  // final check asks whether -j was given at all.
  std::optional<std::string> dir;
  std::optional<std::string> jobs;
  std::optional<std::string> scheduler, array_limit, retry, per_task;
  std::optional<std::string> gather;
  std::vector<std::string_view> slurm_given;  // the Slurm options given, for a check at the end
  std::vector<std::string_view> given;        // every option, for --gather
  ArgumentReader reader(arguments);
  while (reader.Next()) {
    const std::string_view name = reader.name();
    given.push_back(name);
    const bool slurm_option = name == "--partition" || name == "--time" ||
                              name == "--array-limit" || name == "--sbatch-arg" ||
                              name == "--no-wait" || name == "--retry" || name == "--dry-run" ||
                              name == "--per-task";
    // Cannot be judged yet, because --scheduler slurm may still follow. CheckScheduler gets the
    // list at the end.
    if (slurm_option) slurm_given.push_back(name);
    if (name == "--help" || name == "-h") {
      reader.NoValue();
      // Returns at once: the arguments after it are not read and none of the final checks run, so
      // --help works on an incomplete command line. A mistake before it is still reported first.
      options.action = Options::Action::kHelp;
      return options;
    }
    if (name == "--version") {
      reader.NoValue();
      options.action = Options::Action::kVersion;
      return options;
    }
    if (name == "--dir") {
      SetOnce(dir, reader.Value(), name);
    } else if (name == "--answers") {
      SetOnce(options.answers_file, reader.Value(), name);
    } else if (name == "--out") {
      SetOnce(options.out, reader.Value(), name);
    } else if (name == "--csv" || name == "--summary") {
      reader.NoValue();
      // A reference, so the twice-given test and the assignment work on whichever of the two flags
      // was named.
      bool& flag = name == "--csv" ? options.csv : options.summary;
      if (flag) throw TwiceGiven(name);
      flag = true;
    } else if (name == "--rating") {
      const std::string_view value = reader.Value();
      if (const auto problem = NumberTextProblem(value)) {
        throw UsageError(Quoted(name) + " " + Quoted(value) + ": " + *problem);
      }
      // Must precede the next test, because RatingPascals reads the value out of options.
      SetOnce(options.rating, value, name);
      // Written as "not greater than zero" so that a value that is not a number would fail as well
      // as zero and negative ones.
      if (!(*RatingPascals(options) > 0)) {
        throw UsageError(Quoted(name) + " " + Quoted(value) + ": " +
                         console::Localized(study::texts::kRatingNotPositive));
      }
    } else if (name == "--report") {
      reader.NoValue();
      if (options.report) throw TwiceGiven(name);
      options.report = true;
    } else if (name == "--quiet") {
      reader.NoValue();
      if (options.quiet) throw TwiceGiven(name);
      options.quiet = true;
    } else if (name == "--sweep") {
      // May be repeated: each use adds an axis, in the order given. Two axes of one name are
      // refused later by CheckComplete.
      options.sweep.push_back(ParseSweep(reader.Value()));
    } else if (name == "--scheduler") {
      SetOnce(scheduler, reader.Value(), name);
      if (*scheduler == "slurm") {
        options.scheduler = Scheduler::kSlurm;
      } else if (*scheduler != "local") {
        throw UsageError(console::LocalizedFormat("--scheduler %s: expected local or slurm",
                                                  Quoted(*scheduler).c_str()));
      }
    } else if (name == "--partition") {
      SetOnce(options.slurm.partition, OneLine(name, reader.Value()), name);
    } else if (name == "--time") {
      SetOnce(options.slurm.time_limit, OneLine(name, reader.Value()), name);
    } else if (name == "--array-limit") {
      SetOnce(array_limit, reader.Value(), name);
      options.slurm.array_limit =
          ParseCount(name, *array_limit, 1, static_cast<int>(kMaxScenarios));
    } else if (name == "--sbatch-arg") {
      // The arguments pile up in the order given, without a check for repetition.
      options.slurm.sbatch_arguments.push_back(OneLine(name, reader.Value()));
    } else if (name == "--no-wait") {
      reader.NoValue();
      if (options.slurm.no_wait) throw TwiceGiven(name);
      options.slurm.no_wait = true;
    } else if (name == "--retry") {
      SetOnce(retry, reader.Value(), name);
      options.slurm.retry = ParseCount(name, *retry, 0, kMaxRetries);
    } else if (name == "--dry-run") {
      reader.NoValue();
      if (options.slurm.dry_run) throw TwiceGiven(name);
      options.slurm.dry_run = true;
    } else if (name == "--per-task") {
      SetOnce(per_task, reader.Value(), name);
      options.slurm.per_task = ParseCount(name, *per_task, 1, static_cast<int>(kMaxScenarios));
    } else if (name == "--gather") {
      SetOnce(gather, reader.Value(), name);
    } else if (name == "-j" || name == "--jobs") {
      SetOnce(jobs, reader.Value(), name);
      options.jobs = ParseJobs(*jobs);
    } else if (IsNetworkOption(name)) {
      ReadNetworkOption(name, reader.Value(), options.network);
    } else if (name.starts_with("--") && EventFieldNamed(name.substr(2))) {
      const std::string_view value = reader.Value();
      if (const auto problem = EventTimeProblem(value)) {
        throw UsageError(Quoted(name) + " " + Quoted(value) + ": " + *problem);
      }
      // Kept aside for CheckNetworkRun, since the event it refers to may not have been read yet.
      options.network.event_fields.emplace_back(*EventFieldNamed(name.substr(2)), value);
    } else if (name.starts_with("--") && FindParameter(name.substr(2)) >= 0) {
      const int k = FindParameter(name.substr(2));
      const std::string_view value = reader.Value();
      // Checked before it is stored, so a bad second value is reported as bad rather than as given
      // twice.
      if (const auto problem = CommandLineValueProblem(k, value)) {
        throw UsageError(Quoted(name) + " " + Quoted(value) + ": " + *problem);
      }
      SetOnce(options.parameters[k], value, name);
    } else if (name.starts_with("--") && FindSetting(name.substr(2)) >= 0) {
      const int k = FindSetting(name.substr(2));
      const std::string_view value = reader.Value();
      // The offset moves the setting behind the parameters in the common numbering; without it the
      // value would be judged as that of a parameter.
      if (const auto problem = CommandLineValueProblem(driver::kParameterCount + k, value)) {
        throw UsageError(Quoted(name) + " " + Quoted(value) + ": " + *problem);
      }
      SetOnce(options.settings.given[k], value, name);
    } else if (name.starts_with("--") && IsDeviceValueName(name.substr(2))) {
      const std::string_view value = reader.Value();
      if (const auto problem = NumberTextProblem(value)) {
        throw UsageError(Quoted(name) + " " + Quoted(value) + ": " + *problem);
      }
      // Device columns are a plain list of names and values with no slot of their own, so SetOnce
      // cannot serve and the list is searched instead.
      for (const auto& set : options.settings.device_values) {
        if (set.first == name.substr(2)) throw TwiceGiven(name);
      }
      options.settings.device_values.emplace_back(name.substr(2), value);
    } else if (name.starts_with("-") && name.size() > 1) {
      // A lone "-" is excluded above and falls to the next branch as an unexpected argument; as
      // the value of --answers it never gets here, because Value has consumed it.
      throw UsageError(console::LocalizedFormat("unknown option %s", Quoted(name).c_str()));
    } else {
      throw UsageError(
          console::LocalizedFormat("unexpected argument %s", Quoted(name).c_str()),
          console::LocalizedFormat(
              "every value is given by an option: --dir FOLDER, --close 5 …; help: %s --help",
              kProgramName));
    }
  }
  // Gathering describes a sweep already submitted, so any other option could only contradict it.
  // The checks below are skipped on purpose: without parameters on the command line CheckComplete
  // would refuse it.
  if (gather) {
    for (const std::string_view name : given) {
      if (name != "--gather" && name != "--report") {
        throw UsageError(
            console::LocalizedFormat("--gather takes no %s: the sweep's options are those it "
                                     "was submitted with",
                                     Quoted(name).c_str()));
      }
    }
    options.action = Options::Action::kGather;
    options.gather_folder = *gather;
    return options;
  }
  if (dir) options.dir = *dir;
  // The order matters. The network check comes first because it fills in the engine and the start
  // that the later ones look at. The checks that only compare options follow, then CheckSettings,
  // which reads the files, and the run lengths last, when the tables are loaded.
  CheckNetworkRun(options);
  CheckComplete(options);
  CheckScheduler(options, slurm_given, jobs.has_value());
  CheckSettings(options);
  CheckRunLengths(options);
  return options;
}

// Gives what is wrong with a value, or nothing if it can be used. The index is in the common
// numbering; settings and event fields have to be sorted out first, because only what remains may
// be cast to driver::Parameter. The number syntax is tested before the range, so "5s" is reported
// as no number.
std::optional<std::string> CommandLineValueProblem(int index, std::string_view value) {
  if (const int s = SettingIndex(index); s >= 0) return SettingValueProblem(kSettings[s], value);
  if (IsEventField(index)) return EventTimeProblem(value);
  if (auto problem = NumberTextProblem(value)) return problem;
  if (const auto problem = driver::AnswerProblem(static_cast<driver::Parameter>(index), value)) {
    return *problem + console::Localized(", no run is possible");
  }
  return std::nullopt;
}

// Does nothing without --dir. It throws only when the path is certainly no folder, because it is
// missing, is something else, or runs through something that is no folder.
void RequireSegmentFolder(const Options& options) {
  if (options.dir.empty()) return;
  struct stat status {};
  const char* problem = nullptr;
  // stat follows symbolic links, so a link to a folder passes as a folder.
  if (::stat(options.dir.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return;
    problem = console::Translatable(
        "--dir %s: not a folder: the segment files trub1.bas … trub100.bas are read from a "
        "folder");
  } else if (errno == ENOENT || errno == ENOTDIR) {
    problem = console::Translatable(
        "--dir %s: no such folder: the segment files trub1.bas … trub100.bas are read from a "
        "folder");
  } else {
    return;  // a folder that cannot be looked into: the run names it with the system's reason
  }
  throw UsageError(console::LocalizedFormat(problem, Quoted(options.dir).c_str()));
}

// Gives nothing when --rating was not given. The text has to have passed NumberTextProblem before,
// as ParseOptions sees to.
std::optional<double> RatingPascals(const Options& options) {
  if (!options.rating) return std::nullopt;
  // Widened to double before the multiplication, so the factor is applied in that precision: 2.5
  // becomes 2500.
  return static_cast<double>(textio::ParseNumber(*options.rating)) * 1000;
}

// The reverse of FindSwept. It must not be called with kDeviceValueAxis, which has no entry in the
// tables; AxisName deals with that case before calling it.
const char* SweepName(int index) {
  if (IsEventField(index)) {
    return EventFieldName((index - kEventFieldBase) / 2, (index - kEventFieldBase) % 2 == 1);
  }
  const int setting = SettingIndex(index);
  return setting < 0 ? kParameters[index].option : kSettings[setting].option;
}

std::string AxisName(const SweepAxis& axis) {
  return axis.parameter == kDeviceValueAxis ? axis.device_value : SweepName(axis.parameter);
}

// Puts the help together from fixed pieces and parts generated from the tables, in the order they
// are printed. The breaks between pieces lie where a generated part goes in, so the blanks and
// line ends at the edges of a piece belong to the layout.
std::string HelpText() {
  using console::Localized;
  std::string text = Localized(
      "pipesurge-batch — a water hammer run of the pipeline without the screen and the dialog:\n"
      "the same segment files, the same seven parameters and the same result tables as\n"
      "pipesurge, for one run or a sweep of runs.\n"
      "\n"
      "Usage:\n"
      "  pipesurge-batch [--dir FOLDER] [--answers FILE] [PARAMETERS] [--out FOLDER] [--csv]\n"
      "  pipesurge-batch ... --sweep NAME=LIST [--sweep NAME=LIST ...] [-j N]\n"
      "\n"
      "Input:\n"
      "  --dir FOLDER        segment files trub1.bas … trub100.bas (by default the current "
      "folder)\n"
      "  --answers FILE      the dialog's seven answers one per line, as pipesurge reads them\n"
      "                      (- for standard input)\n");
  // Generated from the same table that FindParameter searches, so a new parameter shows up here by
  // itself.
  text += ParameterHelp();
  text += Localized(
      "                      An option replaces the answer from the file; without --answers all\n"
      "                      seven are needed.\n"
      "\n"
      "Study scenarios (here only; without them the run is that of pipesurge):\n");
  // Likewise from kSettings, whether or not a setting may be swept.
  text += SettingHelp();
  text += Localized(
      "  --NAME.COLUMN VALUE a column of a device of --devices for the run\n"
      "                      (--vessel1.gas_volume_m3 2), swept as --sweep NAME.COLUMN=LIST\n");
  // A default-constructed StepLimits supplies the numbers, so they are not repeated in the text.
  // The casts below are needed because %llu reads exactly an unsigned long long.
  const StepLimits limits;
  text += console::LocalizedFormat(
      "                      A run is at most %llu steps and must reach its end (the model\n"
      "                      time is a real: a step too small for it is lost in its rounding);\n"
      "                      a sweep is at most %llu steps in all.\n",
      static_cast<unsigned long long>(limits.run), static_cast<unsigned long long>(limits.sweep));
  text += Localized(
      "                      A step larger than the pipeline allows is refused, naming the\n"
      "                      largest allowed. A table file: a line is a time and a value\n"
      "                      separated by a blank, linear between lines, after the last as in\n"
      "                      the last.\n"
      "\n");
  text += NetworkHelp();
  text += Localized(
      "Results (into the --out folder, by default the segment files' folder):\n"
      "  REZULT.BAS, AUDAR.BAS  byte for byte the ones pipesurge writes\n"
      "  ENVELOPE.csv           for each node the highest and the lowest pressure with their\n"
      "                         times, the highest and the lowest flow of the segment\n");
  text += Localized(study::texts::kRunRecordHelp);
  text += Localized(
      "  --out FOLDER        the results' folder (created if it does not exist)\n"
      "  --csv               also REZULT.csv and AUDAR.csv: the same tables, comma separated\n"
      "  --summary           this run's line of SWEEP.csv on standard output\n");
  text += Localized(study::texts::kRatingHelp);
  text += Localized(study::texts::kQuietHelp);
  text += Localized(tools::texts::kReportHelp);
  text += Localized(
      "\n"
      "Sweeps:\n"
      "  --sweep NAME=LIST   go through values of a parameter; NAME is the option without "
      "«--»:\n"
      "                      ");
  // Continues the line begun by the blanks at the end of the piece before, and the next piece
  // closes it with a semicolon. The names come on one line, however many there are.
  text += ParameterNames();
  text += Localized(
      ";\n"
      "                      LIST: 5,6,7.3 or start:end:step (4:8:0.5), or both, comma\n"
      "                      separated. Several --sweep give every combination.\n"
      "                      Each scenario writes into its own subfolder of --out\n"
      "                      (close=5,p100=800); the summary of all of them is SWEEP.csv in\n"
      "                      the --out folder.\n"
      "  -j N, --jobs N      at most N runs at a time (by default as many as processors)\n"
      "\n"
      "  --help              this help\n"
      "  --version           the version\n"
      "\n"
      "While a run goes on, its progress is shown on standard error: on a terminal a line\n"
      "redrawn in place, elsewhere a plain line every 5 s (none with --quiet or --summary).\n"
      "Exit status: 0 — the run is done; 1 — the run failed (with the message pipesurge\n"
      "gives, for an answer of the --answers file too; in a sweep, at least one scenario\n"
      "failed), and no file of it is changed; 2 — a mistake on the command line, a value given\n"
      "or swept included that is no number, too large for the model (a real, at most 3.4E38 in\n"
      "SI units), outside its range or meaningless, a run beyond its limits and a --dir that\n"
      "is no folder; 3 — the results are written, but the summary could not be printed or\n"
      "the report of --report not written; 128 + the signal's number (129 a hang-up, 130\n"
      "Ctrl+C, 143 SIGTERM) — stopped by a signal, the results as they were (a sweep's\n"
      "SWEEP.csv marks the scenarios not run).\n");
  text += Localized(
      "\n"
      "Sweeps on a Slurm cluster:\n"
      "  --scheduler slurm   the sweep as one Slurm array job, each task a few scenarios in\n"
      "                      turn (by default local: runs on this machine); the output folder,\n"
      "                      the segment files, the tables and this program on a file system\n"
      "                      that every node sees\n"
      "  --partition NAME    the tasks' partition\n"
      "  --time LIMIT        a task's time limit as sbatch takes it (30, 1:00:00)\n"
      "  --array-limit N     at most N tasks running at a time\n"
      "  --sbatch-arg ARG    one more option for sbatch (may be given several times)\n"
      "  --retry N           submit the tasks that Slurm lost (cancelled, time limit, node\n"
      "                      failure) again, up to N times\n"
      "  --per-task N        N scenarios one after another in each task (by default as many\n"
      "                      as make a task of at least a minute, said when submitting)\n"
      "  --no-wait           submit, print the job id and end; SWEEP.csv later by --gather\n"
      "  --dry-run           write the job script, the sweep's record and the task folder as\n"
      "                      a submission would, print the sbatch command and submit nothing\n"
      "  --gather FOLDER     SWEEP.csv (with --report the report too) of what the tasks of the\n"
      "                      sweep submitted into FOLDER left; names the scenarios missing\n"
      "                      The job script SWEEP.sbatch stays beside SWEEP.csv: it may be\n"
      "                      changed and submitted by hand (sbatch), then gathered.\n");
  return text;
}

}  // namespace batch
