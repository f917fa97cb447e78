// The devices of a study as a table: one row a device, its name, its kind, where it sits on the
// line and its own columns with their units in the header. A row is refused before anything
// runs, naming the file, the row, the column and the value; a study's sweep sets a device's
// column by name.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "moc/air_valve.h"
#include "moc/air_vessel.h"
#include "moc/check_valve.h"
#include "moc/one_way_tank.h"
#include "moc/pump.h"
#include "moc/relief_valve.h"
#include "moc/surge_tank.h"
#include "moc/valve_law.h"

namespace moc {

// A valve in line at a node, with any law of the engine's valves.
struct InlineValveParameters {
  ValveOpening opening;
  ValveCharacteristic characteristic;
};

// In the order of DeviceKind.
using DeviceParameters =
    std::variant<CheckValveParameters, PumpParameters, AirVesselParameters, SurgeTankParameters,
                 OneWayTankParameters, ReliefValveParameters, AirValveParameters,
                 InlineValveParameters>;

enum class DeviceKind {
  kCheckValve,
  kPump,
  kAirVessel,
  kSurgeTank,
  kOneWayTank,
  kReliefValve,
  kAirValve,
  kInlineValve,
};

// The kind as the table's column `kind` names it: "check_valve", "air_vessel" …
const char* KindName(DeviceKind kind);

struct Device {
  std::string name;  // letters, digits and _, not starting with a digit
  int row = 0;       // of the table, counted as a spreadsheet counts them
  // Where it sits: a chainage from the line's inlet (m), or a node of the line as given,
  // counted from 1 at the inlet as the engine's messages count nodes, or on a network the id of
  // its junction or pipe (the column `element`), a pipe's with at_m, the distance from the
  // pipe's start node. One of at_m and node is given, or element, with at_m or alone.
  std::optional<double> at_m;
  std::optional<int> node;
  std::optional<std::string> element;
  DeviceParameters parameters;
  // The row's cells that are not empty, by column, as written (a swept value as swept): what a
  // run's record shows of the device.
  std::map<std::string, std::string> cells;

  DeviceKind kind() const { return static_cast<DeviceKind>(parameters.index()); }
};

struct DeviceTable {
  std::string file_name;  // as the messages name it
  std::vector<Device> devices;
};

// The text of a table file that a cell names (a pump's curve or speed table, an inline valve's
// opening or characteristic), found where the caller finds files; none when there is no such
// file. The tables are CSV with a header of two columns.
using TableFileReader = std::function<std::optional<std::string>(const std::string& name)>;

// Every row of the table, each checked as its kind's element will check it. Throws
// console::Error naming the file, the row, and the column and its value where there is one.
DeviceTable ReadDeviceTable(std::string_view text, const std::string& file_name,
                            const TableFileReader& table_files = {});

// Sets a device's column by the sweep's name "device.column" (vessel1.gas_volume_m3) to a value
// in the column's unit, and checks the device again. Throws console::Error naming the device or
// the column that does not exist, or the value refused; the table stays as it was then.
void ApplyDeviceValue(DeviceTable& table, std::string_view name, double value);

// The names ApplyDeviceValue takes, device by device in the table's order: each of its kind's
// number columns, the curve's points of a pump whose curve the row gives by them, and at_m of a
// device placed by chainage.
std::vector<std::string> SweepableDeviceValues(const DeviceTable& table);

}  // namespace moc
