// The command line of pipesurge-batch, checked in full before anything is read or computed.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/network_options.h"
#include "batch/pipeline_table.h"
#include "batch/study_settings.h"
#include "driver/parameter_dialog.h"
#include "driver/parameter_table.h"
#include "moc/device_table.h"
#include "model/study.h"

namespace batch {

// The seven answers in the dialog's order, as texts in the console's answer syntax (CP866).
using Answers = std::array<std::string, driver::kParameterCount>;

// One swept parameter or study setting and its values (texts), in the order given.
struct SweepAxis {
  // A parameter's index in the dialog's order, or kParameterCount + a setting's index, or
  // kDeviceValueAxis.
  int parameter = 0;
  std::vector<std::string> values;
  std::string device_value =
      {};  // with kDeviceValueAxis: the device's column, vessel1.gas_volume_m3
};
inline constexpr int kDeviceValueAxis = -1;

// The axis's name in --sweep and in a scenario's folder: SweepName or the device's column.
std::string AxisName(const SweepAxis& axis);

// What a sweep index names: the option without "--".
const char* SweepName(int index);
// A sweep index past the settings' names a network run's event field (EventFieldIndex).
inline constexpr int kEventFieldBase = driver::kParameterCount + kSettingCount;
inline bool IsEventField(int index) { return index >= kEventFieldBase; }
// The setting a sweep index names, or -1 for a parameter or an event's field.
inline int SettingIndex(int index) {
  return index >= driver::kParameterCount && !IsEventField(index) ? index - driver::kParameterCount
                                                                  : -1;
}

// Where a sweep's scenarios run: child processes of this program, or the tasks of an array job
// of a Slurm cluster.
enum class Scheduler { kLocal, kSlurm };

// What a sweep on Slurm asks of the cluster, as given.
struct SlurmRequest {
  std::optional<std::string> partition;
  std::optional<std::string> time_limit;  // in any of Slurm's forms: 30, 1:00:00, 1-12
  int array_limit = 0;                    // tasks running at a time; 0: as many as Slurm can
  std::vector<std::string> sbatch_arguments;
  bool no_wait = false;  // submit, print the job id, end
  int retry = 0;         // times a task that Slurm lost is submitted again
  bool dry_run = false;  // the job script and the sweep's record written, nothing submitted
  int per_task = 0;      // scenarios run one after another in a task; 0: DefaultScenariosPerTask
};

struct Options {
  enum class Action { kRun, kHelp, kVersion, kGather };
  Action action = Action::kRun;
  std::string dir;  // segment files; "" is the current folder
  std::optional<std::string> answers_file;
  // Answer texts given as options; they override the answers file.
  std::array<std::optional<std::string>, driver::kParameterCount> parameters;
  std::optional<std::string> out;  // when not given: the segment folder
  bool csv = false;
  bool summary = false;
  StudySettings settings;             // given as options; a sweep adds its own values per scenario
  pipesurge::TimeTable valve_table;   // read from --valve-table (opening over s); else empty
  pipesurge::TimeTable supply_table;  // read from --supply-table (Pa over s); else empty
  std::shared_ptr<const PipelineTable> pipeline;  // read from --pipeline; else none
  std::optional<moc::DeviceTable> devices;        // read from --devices
  std::vector<SweepAxis> sweep;                   // empty: one run
  int jobs = 0;                                   // 0: as many as processors are available
  // The run's figures: the pipe's pressure class (kPa, as given), and no summary printed.
  std::optional<std::string> rating;
  bool quiet = false;
  bool report = false;  // REPORT.html after the run or the sweep
  Scheduler scheduler = Scheduler::kLocal;
  SlurmRequest slurm;
  std::string gather_folder;  // Action::kGather: the folder of a sweep submitted to Slurm
  NetworkRunOptions network;  // --network and what goes with it

  const std::string& out_folder() const { return out ? *out : dir; }
};

// The one rule for a value of a parameter or a study setting (a sweep index) on the command
// line, given as an option or swept: what is wrong with it, or nothing. A value that is no number
// written out in full, that is too large for where the model keeps it (a real, in the dialog's
// unit and in SI), that lies outside a setting's range, or that would leave the model without
// meaning is a mistake of the command line. The same answer read from an answers file is the
// content of that file, and the run refuses it as the console program does.
std::optional<std::string> CommandLineValueProblem(int index, std::string_view value);

// Throws UsageError for an unknown option, a missing or bad value, an option given twice, a
// parameter neither given nor in an answers file, a bad sweep list, a value (given or swept)
// that CommandLineValueProblem refuses, settings that exclude each other, and a table file that is
// missing or wrong (it is read here, naming the file, row and value). --help and --version win over
// whatever follows them. --gather FOLDER takes only --report beside it.
Options ParseOptions(const std::vector<std::string_view>& arguments);

// Throws UsageError when --dir names a folder that is not there or is no folder. main calls it
// before anything is claimed; ParseOptions leaves the segment folder alone, so that options
// can be read without it.
void RequireSegmentFolder(const Options& options);

// The pipe's pressure class in Pa, when given.
std::optional<double> RatingPascals(const Options& options);

// The text of --help.
std::string HelpText();

// Scenarios a sweep may have at most, over all its axes.
inline constexpr size_t kMaxScenarios = 10000;

}  // namespace batch
