// The devices of a characteristics run as a study reports them: each device's place, its
// quantities with their extremes, what it did (emptied, shut, spilled) and the summary's line of
// each, one rule for the batch program that ran it and for the tools that read its record.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace study {

// One quantity of a device: its column in DEVICES.csv is NAME.QUANTITY ("vessel1.gas_volume_m3").
struct DeviceQuantity {
  const char* quantity;                  // with its unit: "gas_volume_m3", "flow_l_s", "open"
  const char* label;                     // translatable: "gas volume"
  const char* unit;                      // translatable: "m³"; "" for none
  bool in_summary;                       // the summary's line shows its range
  double least = 0, most = 0;            // over every step, in the column's unit
  double least_time = 0, most_time = 0;  // s, the first time each is reached
};

// A kind's quantities ("air_vessel", as the devices' table names kinds), in DEVICES.csv's order:
// a valve's opening first; none for a kind the table does not have.
std::vector<DeviceQuantity> DeviceQuantities(std::string_view kind);

// The kind as the texts name it, translatable: "air vessel"; the kind itself when unknown.
const char* DeviceKindLabel(std::string_view kind);

struct DeviceFacts {
  std::string name;
  std::string kind;                          // "air_vessel"
  std::string at;                            // on a network: its junction's or pipe's id
  std::optional<double> at_m;                // in a network's pipe: m from its start node
  double pipe_length = 0;                    // m, of that pipe
  double chainage = 0;                       // m from the inlet
  int node = 0;                              // of the line with its devices, from 1
  int envelope_node = 0;                     // ENVELOPE.csv's node at the device
  std::map<std::string, std::string> cells;  // the table's row, as written (a swept value as run)
  std::vector<DeviceQuantity> quantities;    // DeviceQuantities(kind) with their extremes
  std::optional<double> emptied_at;          // s: a vessel or tank, the first time it is empty
  std::optional<double> shut_at;             // s: a check valve, the first time it shuts
  std::optional<double> spilled_m3;          // a surge tank with an overflow: what spilled over it
};

// The quantity's column in DEVICES.csv: "vessel1.gas_volume_m3".
inline std::string DeviceColumn(const DeviceFacts& device, const DeviceQuantity& quantity) {
  return device.name + "." + quantity.quantity;
}

// A line per device ("air vessel vessel1 at 1 180 m: gas volume 0.8 … 2.3 m³, never empty"),
// the warnings of the devices first ("WARNING: …": a vessel that empties, a tank that overflows
// or drains).
std::string DeviceSummaryText(const std::vector<DeviceFacts>& devices);

}  // namespace study
