// The devices of a study's characteristics run: the table of --devices, read and checked before
// anything runs, the values that a run gives its columns (as options or swept), and the devices
// put on the segment files' line.
#pragma once

#include <string>
#include <string_view>

#include "batch/moc_line.h"
#include "batch/study_settings.h"
#include "moc/device_placement.h"
#include "moc/device_table.h"

namespace batch {

// The table of the file at `path`; the table files that its cells name (a pump's curve …) are
// found beside it. Throws UsageError naming the file when it is missing or cannot be read, and
// its row, column and value when a row is refused.
moc::DeviceTable ReadStudyDevices(const std::string& path);

// Whether an option's or a sweep's name (without "--") names a device's column:
// "vessel1.gas_volume_m3".
bool IsDeviceValueName(std::string_view name);

// The table with the values of a run set (settings.device_values, in their order). Throws
// console::Error naming the value that the table refuses (a device or column it lacks, a value out
// of the column's range).
moc::DeviceTable DevicesOfRun(const moc::DeviceTable& table, const StudySettings& settings);

struct LineDevices {
  moc::DeviceTable table;  // with the run's values
  moc::PlacedDevices placed;
};

// The table's devices with the run's values, put on the line (moc::PlaceDevices): the line's
// pipes and segment outlets follow the placed line. Throws console::Error for a device that the
// line refuses.
LineDevices PlaceStudyDevices(MocLine& line, const moc::DeviceTable& devices,
                              const StudySettings& settings);

}  // namespace batch
