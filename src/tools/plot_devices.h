// The devices of a characteristics run in its pictures: each marked where it sits on the
// profile, and a picture of each one's state over the run.
#pragma once

#include <string>
#include <vector>

#include "study/device_facts.h"
#include "tools/plot_script.h"

namespace tools {

// What marks the devices on the next plot: `set` before it (a dotted line the picture's height
// at each device's chainage, with its name), `plot` and `title` the key's entry, `unset` after
// it. All empty without devices.
struct DeviceMarks {
  std::string set, plot, title, unset;
};
DeviceMarks MarkDevices(const std::vector<study::DeviceFacts>& devices);

// A picture per device, "device-NAME.EXT": a panel for each of its quantities against time, from
// data.device_series.
void AddDevicePictures(const RunData& data, Script& script, const std::string& extension);

}  // namespace tools
