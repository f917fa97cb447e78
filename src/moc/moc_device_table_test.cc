// The devices' table: every kind's row with its defaults, each refusal by file, row, column and
// value, the sweep's handle on a column, and the devices put on a line that then runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "console/error.h"
#include "moc/device_placement.h"
#include "moc/device_table.h"
#include "moc/junction.h"
#include "moc/moc_fixture.h"
#include "moc/steady_start.h"
#include "moc/transient.h"

namespace moc {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::Line;
using testing::PlainPipe;
using testing::SupplyAtHead;

// Table files as a folder beside the devices' table would hold them.
TableFileReader Files(std::map<std::string, std::string> files) {
  // The map is moved into the closure, so the returned reader owns its files and stays usable
  // after the argument is gone. Since the parameter is taken by value, passing kTableFiles copies
  // it and leaves the shared map untouched for the next call.
  return [files = std::move(files)](const std::string& name) -> std::optional<std::string> {
    const auto found = files.find(name);
    // An empty result, not an empty string, stands for a file that isn't there. The none.csv case
    // below relies on this to get the refusal "no such table file" instead of a complaint about a
    // missing header.
    if (found == files.end()) return std::nullopt;
    return found->second;
  };
}

const std::map<std::string, std::string> kTableFiles = {
    {"curve.csv", "q_m3_s,h_m\n0,62\n0.05,60\n0.1,55\n0.15,45\n"},
    {"speed.csv", "t_s,speed_rpm\n0,0\n5,1450\n"},
    {"opening.csv", "t_s,opening\n0,1\n2,0.5\n4,0\n"},
    {"kv.csv", "opening,kv_m3_h\n0.2,40\n1,400\n"},
    {"bad_row.csv", "q_m3_s,h_m\n0,62\n0.1,x\n"},
    {"bad_header.csv", "flow,head\n0,62\n"},
    {"falling.csv", "q_m3_s,h_m\n0.1,62\n0.05,60\n"},
};

// Reads a table that must hold exactly one device and returns a copy of it, as the table itself
// ends with this function. The count is checked with EXPECT because gtest's ASSERT macros return
// without a value and can't be used here; at(0) then throws on an empty table, which gtest reports
// as a failure.
Device OnlyDevice(std::string_view text) {
  const DeviceTable table = ReadDeviceTable(text, "devices.csv", Files(kTableFiles));
  EXPECT_EQ(table.devices.size(), 1u);
  return table.devices.at(0);
}

// Each case gives a row only some of its kind's columns, so that the remaining fields show their
// defaults. One table-driven loop reads them all, and the trace carries the case's text, since a
// failure inside a lambda would otherwise not tell which row was read.
TEST(MocDeviceTable, ReadsEveryKindWithItsDefaults) {
  struct Case {
    const char* text;
    std::function<void(const Device&)> expect;
  };
  const Case cases[] = {
      {"name,kind,node,diameter_m,open_loss\ncv1,check_valve,2,0.3,2\n",
       [](const Device& d) {
         // std::get throws std::bad_variant_access if the row was read as another kind, so
         // fetching the parameters is itself the check of the kind. The same holds for each case
         // below.
         const auto& p = std::get<CheckValveParameters>(d.parameters);
         // The node keeps the number written in the row, counted from 1. Only placement turns it
         // into an index into the network's nodes, counted from 0.
         EXPECT_EQ(d.node, 2);
         EXPECT_FALSE(d.at_m);
         EXPECT_EQ(p.diameter_m, 0.3);
         EXPECT_EQ(p.open_loss, 2);
         EXPECT_EQ(p.closing_time_s, 0);
       }},
      {"name,kind,node,q1_m3_s,h1_m,q2_m3_s,h2_m,q3_m3_s,h3_m,rated_flow_m3_s,rated_speed_rpm,"
       "inertia_kgm2\npump1,pump,1,0,60,0.1,50,0.15,40,0.1,1450,12\n",
       [](const Device& d) {
         const auto& p = std::get<PumpParameters>(d.parameters);
         // Three points given in the row's own cells end up in the same x and y arrays as a curve
         // read from a file: (0, 60), (0.1, 50) and (0.15, 40).
         EXPECT_THAT(p.curve.x, ElementsAre(0, 0.1, 0.15));
         EXPECT_THAT(p.curve.y, ElementsAre(60, 50, 40));
         EXPECT_EQ(p.rated_flow_m3s, 0.1);
         EXPECT_EQ(p.rated_speed_rpm, 1450);
         EXPECT_EQ(p.inertia_kgm2, 12);
         EXPECT_EQ(p.rated_efficiency, 0.8);
         EXPECT_TRUE(p.check_valve);
         // An absent trip_s reads as no value rather than 0, so a pump without the column can be
         // told from one with a trip at time zero.
         EXPECT_FALSE(p.trip_s);
         EXPECT_TRUE(p.speed.empty());
         EXPECT_FALSE(p.suction_head_m);
       }},
      {"name,kind,at_m,curve_table,speed_table,check_valve,trip_s,rated_flow_m3_s,"
       "rated_speed_rpm,inertia_kgm2\npump2,pump,0,curve.csv,speed.csv,no,2.5,0.1,1450,12\n",
       [](const Device& d) {
         const auto& p = std::get<PumpParameters>(d.parameters);
         // An empty optional does not compare equal to 0, so this also proves that a chainage of 0
         // counts as given. Testing the cell for a non-zero number would lose a device at the head
         // of the line.
         EXPECT_EQ(d.at_m, 0);
         EXPECT_THAT(p.curve.x, ElementsAre(0, 0.05, 0.1, 0.15));
         // The speeds keep the file's unit, rpm, with one value for each of the two rows of
         // speed.csv.
         EXPECT_THAT(p.speed.y, ElementsAre(0, 1450));
         EXPECT_FALSE(p.check_valve);
         EXPECT_EQ(p.trip_s, 2.5);
       }},
      {"name,kind,at_m,gas_volume_m3,gas_pressure_kPa,area_m2,level_m,highest_level_m\n"
       "vessel1,air_vessel,1180,1.5,300,2,1,2.5\n",
       [](const Device& d) {
         const auto& p = std::get<AirVesselParameters>(d.parameters);
         EXPECT_EQ(d.at_m, 1180);
         EXPECT_EQ(p.gas_volume_m3, 1.5);
         // Columns in kPa are stored in Pa: 300 becomes 300e3. The default atmosphere below is in
         // Pa too, so the two can be added without a further conversion.
         EXPECT_EQ(p.gas_pressure_pa, 300e3);
         EXPECT_EQ(p.polytropic, 1.2);
         EXPECT_EQ(p.inflow_loss, 0);
         EXPECT_EQ(p.outflow_loss, 0);
         EXPECT_EQ(p.lowest_level_m, 0);
         EXPECT_EQ(p.atmosphere_pa, 101325);
       }},
      {"name,kind,node,area_m2,throttle_loss,connection_diameter_m\n"
       "tank1,surge_tank,3,20,1.5,0.4\n",
       [](const Device& d) {
         const auto& p = std::get<SurgeTankParameters>(d.parameters);
         EXPECT_EQ(p.area_m2, 20);
         EXPECT_EQ(p.throttle_loss, 1.5);
         // The level, overflow and bottom have no numeric default: a missing column stays empty,
         // which keeps it apart from a level of 0 m. The one-way tank's bottom_m is treated the
         // same way.
         EXPECT_FALSE(p.level_m);
         EXPECT_FALSE(p.overflow_m);
         EXPECT_FALSE(p.bottom_m);
       }},
      {"name,kind,node,area_m2,level_m\nfeed1,one_way_tank,3,8,42\n",
       [](const Device& d) {
         const auto& p = std::get<OneWayTankParameters>(d.parameters);
         EXPECT_EQ(p.level_m, 42);
         EXPECT_EQ(p.throttle_loss, 0);
         EXPECT_FALSE(p.bottom_m);
       }},
      {"name,kind,node,set_pressure_kPa,accumulation_kPa,kv_m3_h\nprv1,relief_valve,3,700,100,"
       "200\n",
       [](const Device& d) {
         const auto& p = std::get<ReliefValveParameters>(d.parameters);
         // Both pressure columns are converted, 700 to 700e3 and 100 to 100e3, while kv stays in
         // m³/h as its column gives it.
         EXPECT_EQ(p.set_pressure_pa, 700e3);
         EXPECT_EQ(p.accumulation_pa, 100e3);
         EXPECT_EQ(p.kv, 200);
         EXPECT_EQ(p.opening_time_s, 0);
         EXPECT_EQ(p.closing_time_s, 0);
       }},
      {"name,kind,node,inflow_diameter_m,outflow_diameter_m\nav1,air_valve,3,0.1,0.01\n",
       [](const Device& d) {
         const auto& p = std::get<AirValveParameters>(d.parameters);
         EXPECT_EQ(p.discharge_coefficient, 0.6);
         EXPECT_EQ(p.atmosphere_pa, 101325);
         EXPECT_EQ(p.air_temperature_k, 293.15);
       }},
      // A valve in line stays open unless its row says how it moves.
      {"name,kind,node,diameter_m,open_loss\ngv1,inline_valve,3,0.3,0.5\n",
       [](const Device& d) {
         const auto& p = std::get<InlineValveParameters>(d.parameters);
         // The form follows from the columns that are filled: a diameter with an open loss gives
         // kOpenLoss, and a characteristic_table, as in the next case, gives kKvTable.
         EXPECT_EQ(p.characteristic.form, ValveCharacteristic::Form::kOpenLoss);
         EXPECT_EQ(p.characteristic.open_loss, 0.5);
         EXPECT_EQ(p.opening.At(100), 1);
       }},
      {"name,kind,node,opening_table,characteristic_table\ngv2,inline_valve,3,opening.csv,kv.csv\n",
       [](const Device& d) {
         const auto& p = std::get<InlineValveParameters>(d.parameters);
         EXPECT_EQ(p.characteristic.form, ValveCharacteristic::Form::kKvTable);
         EXPECT_THAT(p.characteristic.table.y, ElementsAre(40, 400));
         // Time 2 is a row of opening.csv itself, so the expected 0.5 is read off the table and
         // does not depend on how values between rows are found.
         EXPECT_EQ(p.opening.At(2), 0.5);
       }},
      // A spreadsheet set to decimal commas, with blanks around cells and a blank row.
      {"name;kind;at_m;area_m2;level_m\n\n tank2 ;surge_tank; 12,5 ;3,25;40\n",
       [](const Device& d) {
         // With semicolons between the cells, 12,5 reads as 12.5 and 3,25 as 3.25. The
         // comma-separated form refuses a quoted "1,5" instead, as the next test shows.
         const auto& p = std::get<SurgeTankParameters>(d.parameters);
         EXPECT_EQ(d.name, "tank2");
         EXPECT_EQ(d.at_m, 12.5);
         EXPECT_EQ(p.area_m2, 3.25);
         // The blank row is skipped but still counted: the header is row 1, the blank row 2, the
         // device row 3. That keeps row numbers in messages equal to those a spreadsheet shows.
         EXPECT_EQ(d.row, 3);
         // The cells keep the text as written, trimmed but not converted, beside the parsed number
         // in the parameters.
         EXPECT_EQ(d.cells.at("area_m2"), "3,25");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    c.expect(OnlyDevice(c.text));
  }
}

// Each text is meant to break one rule, and its message is matched as a substring, so some cases
// quote only the part that matters. A case with two faults would depend on the order of the
// reader's checks.
TEST(MocDeviceTable, RefusesABadRowNamingFileRowColumnAndValue) {
  // The column letters in the messages follow from this order: A name, B kind, C at_m, D node, E
  // gas_volume_m3, up to H highest_level_m. Inserting a column shifts the letters expected for all
  // those after it.
  constexpr const char* kVessel =
      "name,kind,at_m,node,gas_volume_m3,area_m2,level_m,highest_level_m\n";
  // This header has no at_m, so node is column C here, the curve's points fill D to I, curve_table
  // is J and check_valve is N.
  constexpr const char* kPump =
      "name,kind,node,q1_m3_s,h1_m,q2_m3_s,h2_m,q3_m3_s,h3_m,curve_table,rated_flow_m3_s,"
      "rated_speed_rpm,inertia_kgm2,check_valve\n";
  struct Case {
    std::string text;
    const char* message;
  };
  // The headers are copied into std::string because two character pointers can't be joined with +,
  // and each case below appends its rows to one of them.
  const std::string vessel = kVessel, pump = kPump;
  // Two shapes of message appear. A fault in one cell names row, column and value; a fault of the
  // device as a whole, such as level_m 3 above highest_level_m 2, names the row and the device in
  // brackets. A fault in a table file is wrapped in the position of the cell that names the file,
  // so bad_row.csv gives both J in row 2 and B in row 3. The surplus 7 is the ninth cell under
  // eight columns, hence column I.
  const Case cases[] = {
      {"", "devices.csv: the table is empty, not even a header row"},
      {"name,at_m\n", "devices.csv: row 1: the header has no column kind"},
      {"name,kind,at_m,volume\n",
       "devices.csv: row 1, column D: an unknown column; the columns are name, kind, at_m, node, "
       "element, diameter_m"},
      {"name,kind,at_m,area_m2,at_m\n",
       "devices.csv: row 1, column E: the column is there already, column C, read «at_m»"},
      {"name,kind,,at_m\n", "devices.csv: row 1, column C: a column without a name"},
      {vessel + "v1,gate,1,,1,1,1,2\n",
       "devices.csv: row 2, column B (kind): an unknown kind; the kinds are check_valve, pump, "
       "air_vessel, surge_tank, one_way_tank, relief_valve, air_valve, inline_valve, read «gate»"},
      {vessel + "v1,air_vessel,1,,1,1,1,2\nv1,air_vessel,5,,1,1,1,2\n",
       "devices.csv: row 3, column A (name): the name is taken by row 2, read «v1»"},
      {vessel + "vessel-1,air_vessel,1,,1,1,1,2\n",
       "devices.csv: row 2, column A (name): a name is letters, digits and _, and starts with no "
       "digit, read «vessel-1»"},
      {vessel + "1v,air_vessel,1,,1,1,1,2\n", "row 2, column A (name): a name is letters"},
      {vessel + ",air_vessel,1,,1,1,1,2\n", "row 2, column A (name): a device needs a name"},
      {vessel + "v1,air_vessel,1,2,1,1,1,2\n",
       "devices.csv: row 2, column D (node): at_m is given too: a device sits at one of them, "
       "read «2»"},
      {vessel + "v1,air_vessel,,,1,1,1,2\n",
       "devices.csv: row 2 (v1): where it sits is empty: give at_m or node, on a network "
       "element"},
      {"name,kind,node,element,gas_volume_m3\nv1,air_vessel,1,J2,1\n",
       "devices.csv: row 2, column D (element): node is given too: a device sits at one of them, "
       "read «J2»"},
      {vessel + "v1,air_vessel,-3,,1,1,1,2\n",
       "devices.csv: row 2, column C (at_m): a chainage must not be negative, read «-3»"},
      {vessel + "v1,air_vessel,,2.5,1,1,1,2\n",
       "devices.csv: row 2, column D (node): a node is a whole number from 1, read «2.5»"},
      {vessel + "v1,air_vessel,,0,1,1,1,2\n", "column D (node): a node is a whole number from 1"},
      {vessel + "v1,air_vessel,1,,lots,1,1,2\n",
       "devices.csv: row 2, column E (gas_volume_m3): not a number, read «lots»"},
      {vessel + "v1,air_vessel,1,,1e,1,1,2\n", "column E (gas_volume_m3): not a number, read «1e»"},
      {vessel + "v1,air_vessel,1,,\"1,5\",1,1,2\n",
       "column E (gas_volume_m3): not a number: a decimal comma (numbers are written with a "
       "point: 0.207), read «1,5»"},
      {vessel + "v1,air_vessel,1,,1,1,1,2,7\n",
       "devices.csv: row 2, column I: a cell beyond the header's columns, read «7»"},
      {vessel + "t1,surge_tank,1,,1,1,1,2\n",
       "devices.csv: row 2, column E (gas_volume_m3): the kind surge_tank has no such column: "
       "leave it empty, read «1»"},
      {vessel + "v1,air_vessel,1,,0,1,1,2\n",
       "devices.csv: row 2 (v1): air vessel: gas_volume_m3 must be greater than zero, not 0"},
      {vessel + "v1,air_vessel,1,,1,1,3,2\n",
       "devices.csv: row 2 (v1): air vessel: level_m (3) must be below highest_level_m (2)"},
      {"name,kind,node,set_pressure_kPa,accumulation_kPa,kv_m3_h\nprv1,relief_valve,3,-5,100,"
       "200\n",
       "devices.csv: row 2 (prv1): relief valve: set_pressure_kPa must be greater than zero, not "
       "-5"},
      {"name,kind,node,diameter_m\ncv1,check_valve,2,0.3\n",
       "devices.csv: row 2 (cv1): check valve: open_loss must be greater than zero, not 0"},
      {"name,kind,node,diameter_m,stroke_s\ngv1,inline_valve,2,0.3,2\n",
       "devices.csv: row 2 (gv1): the valve's characteristic needs a diameter and an open loss"},
      {pump + "p1,pump,2,0,60,0.1,50,0.15,40,curve.csv,0.1,1450,12,\n",
       "devices.csv: row 2, column D (q1_m3_s): the curve is given by curve_table: leave its "
       "points empty, read «0»"},
      {pump + "p1,pump,2,0,60,0.1,50,,,,0.1,1450,12,\n",
       "devices.csv: row 2 (p1): the pump's curve needs its three points q1_m3_s, h1_m, q2_m3_s, "
       "h2_m, q3_m3_s, h3_m or a curve_table; q3_m3_s is empty"},
      {pump + "p1,pump,2,,,,,,,none.csv,0.1,1450,12,\n",
       "devices.csv: row 2, column J (curve_table): no such table file, read «none.csv»"},
      {pump + "p1,pump,2,,,,,,,bad_row.csv,0.1,1450,12,\n",
       "devices.csv: row 2, column J (curve_table): bad_row.csv: row 3, column B (h_m): not a "
       "number, read «x»"},
      {pump + "p1,pump,2,,,,,,,bad_header.csv,0.1,1450,12,\n",
       "devices.csv: row 2, column J (curve_table): bad_header.csv: row 1: the header must be "
       "«q_m3_s,h_m»"},
      {pump + "p1,pump,2,,,,,,,falling.csv,0.1,1450,12,\n",
       "devices.csv: row 2, column J (curve_table): falling.csv: row 3, column A (q_m3_s): the "
       "value must be greater than the row before's, read «0.05»"},
      {pump + "p1,pump,2,,,,,,,curve.csv,0.1,1450,12,maybe\n",
       "devices.csv: row 2, column N (check_valve): expected yes or no, read «maybe»"},
      {pump + "p1,pump,2,,,,,,,curve.csv,0.1,0,12,\n",
       "devices.csv: row 2 (p1): pump: rated_speed_rpm must be greater than zero, not 0"},
  };
  for (const Case& c : cases) {
    try {
      // The result is dropped, as only the refusal counts. If nothing is thrown, the next line
      // records the failure and the loop goes on to the other cases; an exception of another type
      // is not caught here and fails the test.
      ReadDeviceTable(c.text, "devices.csv", Files(kTableFiles));
      ADD_FAILURE() << c.message << ": accepted";
    } catch (const console::Error& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.text;
    }
  }
}

// The example's table as the README shows it, its pump's curve in a file beside it.
TEST(MocDeviceTable, ReadsTheExamplesTable) {
  // The same reader serves the devices' table and any file its cells name, so both are looked up
  // in the example's folder. Binary mode passes line endings through unchanged, leaving the table
  // reader to deal with them.
  const auto read = [](const std::string& name) -> std::optional<std::string> {
    std::ifstream file(std::string(PIPESURGE_EXAMPLE_DIR) + "/" + name, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  };
  const DeviceTable table = ReadDeviceTable(*read("devices.csv"), "devices.csv", read);
  std::vector<std::string> names;
  // The names come out in the order of the table's rows, which the index 0 for pump1 below also
  // relies on.
  for (const Device& device : table.devices) names.push_back(device.name);
  EXPECT_THAT(names, ElementsAre("pump1", "vessel1", "av1"));
  EXPECT_EQ(std::get<PumpParameters>(table.devices[0].parameters).curve.x.size(), 4u);
}

// The three devices differ in what can be varied: vessel1 sits at a chainage, pump1 at a node with
// its curve in a file, pump2 at a node with its curve in cells. They are rows 2, 3 and 4, and the
// test below reaches them as devices 0, 1 and 2.
constexpr const char* kStudyTable =
    "name,kind,at_m,node,gas_volume_m3,area_m2,level_m,highest_level_m,curve_table,q1_m3_s,h1_m,"
    "q2_m3_s,h2_m,q3_m3_s,h3_m,rated_flow_m3_s,rated_speed_rpm,inertia_kgm2\n"
    "vessel1,air_vessel,1180,,1,2,1,2,,,,,,,,,,\n"
    "pump1,pump,,1,,,,,curve.csv,,,,,,,0.1,1450,12\n"
    "pump2,pump,,3,,,,,,0,60,0.1,50,0.15,40,0.1,1450,12\n";

// A value is addressed as device.column. The test first checks which names are offered, then sets
// some of them, and last checks that refused names and values are reported and leave the table as
// it was.
TEST(MocDeviceTable, SweepSetsAColumnByName) {
  DeviceTable table = ReadDeviceTable(kStudyTable, "devices.csv", Files(kTableFiles));
  const std::vector<std::string> names = SweepableDeviceValues(table);
  EXPECT_THAT(names, ::testing::Contains("vessel1.at_m"));
  // The header has no gas_pressure_kPa and no trip_s, yet both are offered: the names come from
  // the columns a kind knows, not from those the table happens to contain.
  EXPECT_THAT(names, ::testing::Contains("vessel1.gas_pressure_kPa"));
  EXPECT_THAT(names, ::testing::Contains("pump2.q1_m3_s"));
  EXPECT_THAT(names, ::testing::Contains("pump1.trip_s"));
  // A pump's curve of a table has no points to vary; a device at a node no chainage.
  EXPECT_THAT(names, ::testing::Not(::testing::Contains("pump1.q1_m3_s")));
  EXPECT_THAT(names, ::testing::Not(::testing::Contains("pump1.at_m")));
  // The exact count catches a column that is offered by mistake or lost. It has to be raised when
  // the air vessel gains a column that can be varied.
  EXPECT_EQ(std::count_if(names.begin(), names.end(),
                          [](const std::string& n) { return n.starts_with("vessel1."); }),
            12);  // at_m and the vessel's eleven columns

  // Values are given in the column's unit, as in the file, and are applied to the table in place.
  // Each call changes one column and keeps what earlier calls set, so the four changes add up.
  ApplyDeviceValue(table, "vessel1.gas_volume_m3", 2.5);
  ApplyDeviceValue(table, "vessel1.gas_pressure_kPa", 250);
  ApplyDeviceValue(table, "vessel1.at_m", 900);
  ApplyDeviceValue(table, "pump2.h1_m", 65);
  // These references are read again at the end of the test, after further calls of
  // ApplyDeviceValue. That works only while those calls leave the devices in their place in the
  // vector.
  const Device& vessel = table.devices[0];
  const auto& parameters = std::get<AirVesselParameters>(vessel.parameters);
  EXPECT_EQ(parameters.gas_volume_m3, 2.5);
  EXPECT_EQ(parameters.gas_pressure_pa, 250e3);
  EXPECT_EQ(vessel.at_m, 900);
  // The cell's text is rewritten along with the parameter, in the file's unit: 250 in the cell
  // against 250e3 Pa in the parameters. gas_pressure_kPa gains a cell although the header has no
  // such column.
  EXPECT_EQ(vessel.cells.at("gas_volume_m3"), "2.5");
  EXPECT_EQ(vessel.cells.at("gas_pressure_kPa"), "250");
  // Only h1_m changed: the first head went from 60 to 65, and the points not named kept their
  // values.
  EXPECT_THAT(std::get<PumpParameters>(table.devices[2].parameters).curve.y,
              ElementsAre(65, 50, 40));

  // The cases are an unknown device, a column of another kind, a name without a dot, whose column
  // then reads as empty, and two columns that the kind has but this device can't vary because of
  // how its row is filled.
  const std::pair<const char*, const char*> refusals[] = {
      {"tank9.area_m2",
       "tank9.area_m2: no device of devices.csv is named «tank9» (the devices are vessel1, pump1, "
       "pump2)"},
      {"vessel1.kv_m3_h",
       "vessel1.kv_m3_h: vessel1 (air_vessel) has no column «kv_m3_h» to vary; it has at_m, "
       "gas_volume_m3"},
      {"vessel1", "vessel1: vessel1 (air_vessel) has no column «» to vary"},
      {"pump1.q1_m3_s", "pump1.q1_m3_s: pump1 (pump) has no column «q1_m3_s» to vary"},
      {"pump1.at_m", "has no column «at_m» to vary"},
  };
  for (const auto& [name, message] : refusals) {
    try {
      ApplyDeviceValue(table, name, 1);
      ADD_FAILURE() << name << ": accepted";
    } catch (const console::Error& error) {
      EXPECT_THAT(error.what(), HasSubstr(message));
    }
  }
  // Here the name is right and the value is not. The message is compared in full: the setting that
  // was tried comes first, then the same text that reading such a row from a file would give.
  try {
    ApplyDeviceValue(table, "vessel1.gas_volume_m3", -1);
    ADD_FAILURE() << "a negative gas volume accepted";
  } catch (const console::Error& error) {
    EXPECT_STREQ(error.what(),
                 "vessel1.gas_volume_m3 = -1: devices.csv: row 2 (vessel1): air vessel: "
                 "gas_volume_m3 must be greater than zero, not -1");
  }
  // The value is still the 2.5 applied earlier, neither -1 nor the file's 1, and the cell agrees
  // with it. Parameters and cells must stay in step after a refusal too, or a later change would
  // start from a mixed state.
  EXPECT_EQ(parameters.gas_volume_m3, 2.5);
  EXPECT_EQ(vessel.cells.at("gas_volume_m3"), "2.5");
}

// A reservoir, two pipes of 1 000 m rising 10 m each and an end valve that shuts at `shut`;
// the first pipe with a fitting at its outlet.
Network TwoPipeLine(double shut = 1e9) {
  const Liquid water = testing::Water();
  Pipe first = PlainPipe(1000, 0.3, 1e-4);
  // The fitting has to be added before the next statement, which copies the pipe into the line;
  // adding it to the local pipe afterwards would not reach the network.
  first.fittings.push_back({0.5, 0.3});
  Network line = Line(water, {first, PlainPipe(1000, 0.3, 1e-4)});
  line.nodes[0].element = SupplyAtHead(water, 80);
  line.nodes[1].element = std::make_unique<Junction>();
  line.nodes[1].elevation = 10;
  line.nodes[2].elevation = 20;
  ValveOpening opening;
  // The default of 1e9 s lies beyond any run here, so a caller that gives no time gets a valve
  // that stays open.
  opening.start = shut;
  line.nodes[2].element = testing::EndValve(0.3, 2, 40, opening);
  return line;
}

// Lists the elements from the head of the line to its end, which lets a test check in one
// comparison both what was placed and where. Each node must already have its element.
std::vector<std::string> ElementNames(const Network& network) {
  std::vector<std::string> names;
  for (const Node& node : network.nodes) names.emplace_back(node.element->Name());
  return names;
}

TEST(MocDevicePlacement, CutsAPipeAtAChainageAndTakesANodeNearIt) {
  // The rows are deliberately not in order of chainage (1500, node 2, 500, 1999.7), so that
  // results in table order can be told from results in line order. No file reader is passed, as no
  // cell names a file.
  const DeviceTable table = ReadDeviceTable(
      "name,kind,at_m,node,diameter_m,open_loss,gas_volume_m3,area_m2,level_m,highest_level_m\n"
      "vessel1,air_vessel,1500,,,,0.5,1,1,2\n"
      "cv1,check_valve,,2,0.3,1,,,,\n"
      "tank1,surge_tank,500,,,,,10,,\n"
      "tank2,surge_tank,1999.7,,,,,10,,\n",
      "devices.csv");
  // tank2 sits within half a metre of the end valve's node: refused there.
  DeviceTable three = table;
  three.devices.pop_back();
  Network line = TwoPipeLine();
  // The line is changed in place, and the returned maps connect the old numbering, the new one and
  // the devices.
  const PlacedDevices placed = PlaceDevices(line, three);
  EXPECT_THAT(ElementNames(line),
              ElementsAre("supply", "surge tank", "check valve", "air vessel", "valve"));
  // Each given pipe is cut once, at 500 m and at 1500 m, so the given nodes 0, 1 and 2 become 0, 2
  // and 4. In the same way pipes 0 and 1 now stem from given pipe 0, and pipes 2 and 3 from given
  // pipe 1.
  EXPECT_THAT(placed.node_of_given_node, ElementsAre(0, 2, 4));
  EXPECT_THAT(placed.given_pipe, ElementsAre(0, 0, 1, 1));
  // These two are in table order: vessel1 at node 3, cv1 at node 2, tank1 at node 1. For cv1,
  // given by node, the chainage is that node's, 1000 m.
  EXPECT_THAT(placed.device_node, ElementsAre(3, 2, 1));
  EXPECT_THAT(placed.device_chainage, ElementsAre(1500, 1000, 500));
  std::vector<double> lengths, elevations;
  for (const Pipe& pipe : line.pipes) lengths.push_back(pipe.length);
  for (const Node& node : line.nodes) elevations.push_back(node.elevation);
  // The chainage 1500 runs from the head of the line, so it falls 500 m into the second pipe and
  // halves it.
  EXPECT_THAT(lengths, ElementsAre(500, 500, 500, 500));
  // A new node takes its elevation from the straight line between the pipe's ends: halfway from 0
  // to 10 gives 5, halfway from 10 to 20 gives 15.
  EXPECT_THAT(elevations, ElementsAre(0, 5, 10, 15, 20));
  // The fitting stays at the first pipe's outlet, in its second piece.
  EXPECT_TRUE(line.pipes[0].fittings.empty());
  EXPECT_EQ(line.pipes[1].fittings.size(), 1u);
  EXPECT_NO_THROW(CheckNetwork(line));

  // A fresh line is needed, since the first one is already cut. The full table has three good rows
  // before the refused one, so an error in the last row must not leave the earlier devices behind.
  Network refused = TwoPipeLine();
  try {
    PlaceDevices(refused, table);
    ADD_FAILURE() << "a device at the end valve accepted";
  } catch (const console::Error& error) {
    EXPECT_THAT(error.what(), HasSubstr("devices.csv: row 5 (tank2): its node at 2000 m holds the "
                                        "line's valve; a device sits at an inner node"));
  }
  // A refusal leaves the line as it was.
  EXPECT_THAT(ElementNames(refused), ElementsAre("supply", "junction", "valve"));
  EXPECT_EQ(refused.pipes.size(), 2u);
}

TEST(MocDevicePlacement, RefusesAPlaceOffTheLineOrTaken) {
  struct Case {
    const char* rows;
    const char* message;
  };
  // Two devices clash when they come to share a node, not only when their places are equal: 1200.4
  // is taken to the node that t1 made at 1200, and 999.8 to the given node at 1000. The message
  // then gives the node's chainage, not the one in the row.
  const Case cases[] = {
      {"t1,surge_tank,2100,,10\n",
       "devices.csv: row 2 (t1): at_m 2100 lies beyond the line's end at 2000 m"},
      {"t1,surge_tank,,4,10\n",
       "devices.csv: row 2 (t1): node 4 is not on the line, whose nodes are 1 … 3"},
      {"t1,surge_tank,,1,10\n", "row 2 (t1): its node at 0 m holds the line's supply"},
      {"t1,surge_tank,1200,,10\nt2,surge_tank,1200.4,,10\n",
       "devices.csv: row 3 (t2): its node at 1200 m holds t1 of row 2 already"},
      {"t1,surge_tank,,2,10\nt2,surge_tank,999.8,,10\n",
       "row 3 (t2): its node at 1000 m holds t1 of row 2 already"},
      {"t1,surge_tank,,,10,J2\n",
       "devices.csv: row 2 (t1): element J2: a network's junction; on a line a device sits at "
       "at_m or node"},
  };
  for (const Case& c : cases) {
    // The table is read outside the try block: these rows are valid in themselves, so a refusal by
    // the reader would fail the test rather than pass for one by placement.
    const DeviceTable table = ReadDeviceTable(
        std::string("name,kind,at_m,node,area_m2,element\n") + c.rows, "devices.csv");
    Network line = TwoPipeLine();
    try {
      PlaceDevices(line, table);
      ADD_FAILURE() << c.message << ": accepted";
    } catch (const console::Error& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message));
    }
  }
}

TEST(MocDevicePlacement, APumpTakesTheSupplysPlaceOrSitsInLine) {
  constexpr const char* kHeader =
      "name,kind,at_m,node,q1_m3_s,h1_m,q2_m3_s,h2_m,q3_m3_s,h3_m,rated_flow_m3_s,"
      "rated_speed_rpm,inertia_kgm2,suction_head_m\n";
  {
    // Chainage 0 is the first node, where a pump may replace the supply, while the surge tank of
    // the test above is refused there. The row's last cell, suction_head_m, is left empty.
    Network line = TwoPipeLine();
    PlaceDevices(line, ReadDeviceTable(
                           std::string(kHeader) + "p1,pump,0,,0,60,0.1,50,0.15,40,0.1,1450,12,\n",
                           "devices.csv"));
    EXPECT_THAT(ElementNames(line), ElementsAre("pump", "junction", "valve"));
    // The suction reservoir holds the supply's head.
    EXPECT_EQ(line.nodes[0].element->SteadyHeldHead(0), 80);
  }
  {
    Network line = TwoPipeLine();
    PlaceDevices(line, ReadDeviceTable(
                           std::string(kHeader) + "p1,pump,,2,0,60,0.1,50,0.15,40,0.1,1450,12,\n",
                           "devices.csv"));
    EXPECT_THAT(ElementNames(line), ElementsAre("supply", "pump", "valve"));
    // A pump between two pipes fixes no head of its own, so it returns no value, unlike the pump
    // at the first node, which stands in for the reservoir.
    EXPECT_FALSE(line.nodes[1].element->SteadyHeldHead(0));
  }
  // The first row is good but for the 30 in suction_head_m at an inner node. In the second, the
  // curve passes through (0.1, -1) and the rated flow is 0.1, so the head there is -1.
  const std::pair<const char*, const char*> refusals[] = {
      {"p1,pump,,2,0,60,0.1,50,0.15,40,0.1,1450,12,30\n",
       "devices.csv: row 2 (p1): suction_head_m is for a pump at the line's first node"},
      // The head at the rated flow is known only once the curve is made.
      {"p1,pump,,2,0,60,0.1,-1,0.15,-5,0.1,1450,12,\n",
       "devices.csv: row 2 (p1): pump: curve head at rated_flow_m3_s must be greater than zero, "
       "not -1"},
  };
  for (const auto& [row, message] : refusals) {
    Network line = TwoPipeLine();
    try {
      PlaceDevices(line, ReadDeviceTable(std::string(kHeader) + row, "devices.csv"));
      ADD_FAILURE() << message << ": accepted";
    } catch (const console::Error& error) {
      EXPECT_THAT(error.what(), HasSubstr(message));
    }
  }
}

// The devices of a table run as the elements of their nodes: the end valve shuts, the vessel
// takes the line's flow and gives it back, and the check valve shuts as the flow reverses and
// passes none back after.
TEST(MocDevicePlacement, PlacedDevicesRunInTheEngine) {
  Network line = TwoPipeLine(0.2);
  const PlacedDevices placed = PlaceDevices(
      line,
      ReadDeviceTable(
          "name,kind,at_m,node,diameter_m,open_loss,gas_volume_m3,area_m2,level_m,highest_level_m\n"
          "cv1,check_valve,,2,0.3,1,,,,\n"
          "vessel1,air_vessel,1500,,,,0.5,1,1,2\n",
          "devices.csv"));
  // The network moves into the engine, so from here on it is reached through engine.network() and
  // not through the local line. The indices in placed still apply to it.
  Transient engine(std::move(line), GridSettings{.reaches = 10});
  // device_node follows the table's rows, so 0 is cv1 and 1 is vessel1. A cast to a reference
  // throws if the node holds another type, and both references stay good only as long as the
  // engine lives.
  const auto& check_valve =
      dynamic_cast<const CheckValve&>(*engine.network().nodes[placed.device_node[0]].element);
  const auto& vessel =
      dynamic_cast<const AirVessel&>(*engine.network().nodes[placed.device_node[1]].element);
  // The steady state has to be set before the first step. The check on the flow guards the rest of
  // the test: without a flow to stop, shutting the valve would set nothing in motion.
  EXPECT_GT(StartFromSteadyFlow(engine), 0.05);
  // Each extreme starts at the far end of its range, so the first sample replaces it.
  double least_volume = 1e9, most_volume = 0, least_flow_after_shut = 1e9;
  while (engine.time() < 20) {
    engine.Step();
    least_volume = std::min(least_volume, vessel.gas_volume());
    most_volume = std::max(most_volume, vessel.gas_volume());
    // Flow is recorded only once a closure has been noted, including the step that notes it; the
    // forward flow before that would say nothing about whether the valve holds.
    if (check_valve.last_closure()) {
      least_flow_after_shut = std::min(least_flow_after_shut, check_valve.flow());
    }
  }
  // The row gives 0.5 m³ of gas, so the volume must fall below 0.475 m³, which shows that water
  // entered the vessel and compressed it by more than 5 %.
  EXPECT_LT(least_volume, 0.5 * 0.95);
  EXPECT_GT(most_volume, least_volume * 1.05);
  // This must come before the last check: had the valve not shut, least_flow_after_shut would
  // still be 1e9 and pass without having tested anything.
  ASSERT_TRUE(check_valve.last_closure());
  EXPECT_GE(least_flow_after_shut, 0);
}

}  // namespace
}  // namespace moc
