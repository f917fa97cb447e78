#include "batch/moc_devices.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <memory>

#include "batch/options.h"
#include "batch/sweep.h"
#include "batch/tables.h"
#include "batch/usage_error.h"
#include "moc/junction.h"
#include "moc/moc_fixture.h"
#include "study/device_facts.h"

namespace batch {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Pair;

constexpr const char* kDevices =
    "name,kind,at_m,gas_volume_m3,area_m2,level_m,lowest_level_m,highest_level_m,diameter_m,"
    "open_loss\n"
    "vessel1,air_vessel,150,1,1,0.8,0.1,1.6,,\n"
    "cv1,check_valve,40,,,,,,0.2,0.5\n";

// A folder of its own with a devices' table, a second one with a bad row.
class DevicesOptionsTest : public testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/moc_devices_test.XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    folder_ = name;
    devices_ = folder_ + "/devices.csv";
    std::ofstream(devices_) << kDevices;
    bad_ = folder_ + "/bad.csv";
    std::ofstream(bad_) << "name,kind,at_m,gas_volume_m3\nvessel1,air_vessel,150,x\n";
  }
  void TearDown() override {
    ::unlink(devices_.c_str());
    ::unlink(bad_.c_str());
    ::rmdir(folder_.c_str());
  }

  Options Parse(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--answers", "a.txt"});
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    return ParseOptions(views);
  }

  std::string folder_, devices_, bad_;
};

TEST_F(DevicesOptionsTest, AColumnGivenOrSweptGoesIntoEveryScenarioAndItsRow) {
  const Options options =
      Parse({"--engine", "moc", "--devices", devices_, "--vessel1.level_m", "0.7", "--sweep",
             "vessel1.gas_volume_m3=0.5,2", "--sweep", "close=5"});
  ASSERT_TRUE(options.devices);
  EXPECT_EQ(options.devices->devices.size(), 2u);
  EXPECT_THAT(options.settings.device_values, ElementsAre(Pair("vessel1.level_m", "0.7")));

  const std::vector<Scenario> scenarios = Scenarios(options.sweep);
  ASSERT_EQ(scenarios.size(), 2u);
  EXPECT_EQ(scenarios[1].folder, "vessel1.gas_volume_m3=2,close=5");
  // The Slurm job script writes the same arguments into its task lines.
  const std::vector<std::string> arguments = ScenarioArguments(options, scenarios[1]);
  EXPECT_THAT(arguments, testing::IsSupersetOf({std::string("--devices"), devices_}));
  auto follows = [&](const std::string& option, const std::string& value) {
    for (size_t k = 0; k + 1 < arguments.size(); ++k) {
      if (arguments[k] == option && arguments[k + 1] == value) return true;
    }
    return false;
  };
  EXPECT_TRUE(follows("--vessel1.level_m", "0.7"));
  EXPECT_TRUE(follows("--vessel1.gas_volume_m3", "2"));

  // SWEEP.csv: a column of each device's column after the settings'.
  const StudySettings settings = ScenarioSettings(options, scenarios[1]);
  EXPECT_THAT(SweepHeader(settings),
              HasSubstr(",devices,vessel1.level_m,vessel1.gas_volume_m3,p1_max_kPa"));
  EXPECT_THAT(SweepRow("f", "ok", Answers{}, nullptr, settings),
              HasSubstr("," + devices_ + ",0.7,2,"));
  // The run's table holds the scenario's values, in its record's cells too.
  const moc::DeviceTable run = DevicesOfRun(*options.devices, settings);
  EXPECT_EQ(std::get<moc::AirVesselParameters>(run.devices[0].parameters).gas_volume_m3, 2);
  EXPECT_EQ(run.devices[0].cells.at("level_m"), "0.7");
}

TEST_F(DevicesOptionsTest, MistakesAreRefusedBeforeAnythingRunsNamingWhatIsWrong) {
  const std::string table = "--devices=" + devices_;
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{table}, "--devices belongs to --engine moc"},
      {{"--engine", "lumped", table}, "--devices belongs to --engine moc"},
      {{"--sweep", "engine=lumped,moc", table}, "--devices belongs to --engine moc"},
      {{"--engine", "moc", "--vessel1.gas_volume_m3", "2"},
       "--vessel1.gas_volume_m3 sets a device's column: the devices come from --devices FILE"},
      {{"--engine", "moc", "--devices", folder_ + "/none.csv"}, "the devices' table not found"},
      {{"--engine", "moc", "--devices", bad_}, "bad.csv: row 2, column D (gas_volume_m3)"},
      {{"--engine", "moc", table, "--sweep", "vessel9.gas_volume_m3=1"}, "vessel9"},
      {{"--engine", "moc", table, "--vessel1.colour_m", "1"}, "colour_m"},
      {{"--engine", "moc", table, "--sweep", "vessel1.gas_volume_m3=1,-1"}, "gas_volume_m3"},
      {{"--engine", "moc", table, "--vessel1.gas_volume_m3", "many"}, "many"},
      {{"--engine", "moc", table, "--vessel1.gas_volume_m3", "1", "--vessel1.gas_volume_m3", "2"},
       "given twice"},
      {{"--engine", "moc", table, "--vessel1.gas_volume_m3", "1", "--sweep",
        "vessel1.gas_volume_m3=2,3"},
       "given both"},
      {{"--engine", "moc", table, "--sweep", "vessel1.gas_volume_m3=1", "--sweep",
        "vessel1.gas_volume_m3=2"},
       "swept in two --sweep"},
  };
  for (const auto& c : cases) {
    std::string message;
    try {
      Parse(c.arguments);
    } catch (const UsageError& error) {
      message = error.what();
    }
    EXPECT_THAT(message, HasSubstr(c.message)) << testing::PrintToString(c.arguments);
  }
}

TEST(LineDevicesTest, APieceCutByADeviceKeepsItsSegmentAndTheSegmentsKeepTheirOutlets) {
  using namespace moc::testing;
  MocLine line;
  const moc::Liquid water = Water();
  line.network = Line(water, {PlainPipe(100, 0.2), PlainPipe(100, 0.2)});
  line.network.nodes[0].element = SupplyAtHead(water, 50);
  line.network.nodes[1].element = std::make_unique<moc::Junction>();
  line.network.nodes[2].element = EndValve(0.2, 1, 50, {});
  line.origins = {{1, 1}, {2, 1}};
  line.segment_outlet_node = {0, 1, 2};
  const moc::DeviceTable table = moc::ReadDeviceTable(kDevices, "devices.csv");

  const LineDevices devices = PlaceStudyDevices(line, table, {});
  EXPECT_EQ(line.network.pipes.size(), 4u);
  EXPECT_THAT(devices.placed.device_node, ElementsAre(3, 1));
  ASSERT_EQ(line.origins.size(), 4u);
  EXPECT_EQ((std::pair{line.origins[1].segment, line.origins[1].piece}), (std::pair{1, 1}));
  EXPECT_EQ((std::pair{line.origins[3].segment, line.origins[3].piece}), (std::pair{2, 1}));
  EXPECT_THAT(line.segment_outlet_node, ElementsAre(0, 2, 4));
}

TEST(LineDevicesTest, EveryKindOfTheTableHasItsQuantitiesAndItsName) {
  for (int k = 0; k < static_cast<int>(std::variant_size_v<moc::DeviceParameters>); ++k) {
    const char* kind = moc::KindName(static_cast<moc::DeviceKind>(k));
    EXPECT_FALSE(study::DeviceQuantities(kind).empty()) << kind;
    EXPECT_EQ(std::string(study::DeviceKindLabel(kind)).find('_'), std::string::npos) << kind;
  }
}

}  // namespace
}  // namespace batch
