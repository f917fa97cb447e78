// The shipped sets of a pump's complete characteristic: each one's rated point and angles, the
// radial set against a second reproduction of it, the choice of a set for a pump, and a trip
// without a check valve through the quadrants with each set.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/error.h"
#include "moc/device_table.h"
#include "moc/moc_fixture.h"
#include "moc/pump.h"
#include "moc/steady_start.h"
#include "moc/suter_sets.h"
#include "moc/transient.h"

namespace moc {
namespace {

using ::testing::HasSubstr;
using testing::InviscidWater;
using testing::Line;
using testing::PlainPipe;
using testing::SupplyAtHead;

SuterCurves SecondRadialCopy() {
  const std::string path = PIPESURGE_MOC_TESTDATA_DIR "/suter_radial_second_copy.csv";
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return ParseSuterCurves(text.str(), path.c_str());
}

double Square(double x) { return x * x; }

// The largest change of a table's values between two neighbouring rows.
double LargestStep(const Table& table) {
  double largest = 0;
  for (size_t k = 1; k < table.x.size(); ++k) {
    largest = std::max(largest, std::fabs(table.y[k] - table.y[k - 1]));
  }
  return largest;
}

// What every set must be: h = β = 1 at the rated point (α = v = 1, 45°), angles at even steps
// from 0 to 360 and the same values at both ends, since 0 and 360 are one direction.
TEST(MocSuterSets, EachSetMeetsItsRatedPointOverEvenAngles) {
  struct Case {
    std::string name;
    SuterCurves curves;
  };
  std::vector<Case> cases;
  for (const SuterSet& set : ShippedSuterSets()) cases.push_back({set.name, set.curves});
  cases.push_back({"second radial copy", SecondRadialCopy()});
  for (const Case& c : cases) {
    EXPECT_NEAR(c.curves.Head(1, 1), 1, 1e-12) << c.name;
    EXPECT_NEAR(c.curves.Torque(1, 1), 1, 1e-12) << c.name;
    const std::vector<double>& angles = c.curves.head.x;
    ASSERT_GE(angles.size(), 25u) << c.name;
    EXPECT_EQ(angles.front(), 0) << c.name;
    EXPECT_EQ(angles.back(), 360) << c.name;
    const double step = 360.0 / static_cast<double>(angles.size() - 1);
    for (size_t k = 0; k < angles.size(); ++k) {
      ASSERT_NEAR(angles[k], step * static_cast<double>(k), 1e-5) << c.name << " row " << k;
    }
    EXPECT_EQ(c.curves.head.y.front(), c.curves.head.y.back()) << c.name;
    EXPECT_EQ(c.curves.torque.y.front(), c.curves.torque.y.back()) << c.name;
  }
}

// Two reproductions of the one radial pump's characteristic, read off its curves each its own
// way, agree within the figures they were read to: a few hundredths on average.
TEST(MocSuterSets, RadialSetAgreesWithASecondReproduction) {
  const SuterSet* radial = FindSuterSet("radial");
  ASSERT_NE(radial, nullptr);
  const SuterCurves other = SecondRadialCopy();
  double head_gap = 0, torque_gap = 0;
  const std::vector<double>& angles = radial->curves.head.x;
  for (size_t k = 0; k < angles.size(); ++k) {
    head_gap += std::fabs(radial->curves.head.y[k] - other.head.At(angles[k]));
    torque_gap += std::fabs(radial->curves.torque.y[k] - other.torque.At(angles[k]));
  }
  EXPECT_LT(head_gap / static_cast<double>(angles.size()), 0.03);
  EXPECT_LT(torque_gap / static_cast<double>(angles.size()), 0.03);
}

// A pump of 30 m at 0.1 m³/s and 1500 rpm (its curve through 40 m at no flow and 20 m at
// 0.15 m³/s), drawing from a suction reservoir at 10 m, without a check valve.
PumpParameters TrippedPump(double trip) {
  PumpParameters pump;
  pump.curve = {{0, 0.1, 0.15}, {40, 30, 20}};
  pump.rated_flow_m3s = 0.1;
  pump.rated_speed_rpm = 1500;
  pump.inertia_kgm2 = 3;
  pump.trip_s = trip;
  pump.check_valve = false;
  pump.suction_head_m = 10;
  return pump;
}

TEST(MocSuterSets, PumpTakesTheNamedSetOrTheNearestToItsSpecificSpeed) {
  const Liquid water = testing::Water();
  PumpParameters parameters = TrippedPump(1);
  {
    const Pump pump(water, parameters);
    EXPECT_NEAR(pump.specific_speed(), 1500 * std::sqrt(0.1) / std::pow(30, 0.75), 1e-9);
    EXPECT_STREQ(pump.suter_set(), NearestSuterSet(pump.specific_speed()).name);
  }
  for (const SuterSet& set : ShippedSuterSets()) {
    parameters.specific_speed = set.specific_speed * 1.1;
    EXPECT_STREQ(Pump(water, parameters).suter_set(), set.name);
    EXPECT_EQ(Pump(water, parameters).specific_speed(), set.specific_speed * 1.1);
    parameters.specific_speed.reset();
    parameters.suter_set = set.name;
    EXPECT_STREQ(Pump(water, parameters).suter_set(), set.name);
    EXPECT_EQ(&Pump(water, parameters).characteristic(), &set.curves);
  }
}

// The devices' table names a set and a specific speed in the pump's row, and refuses a set that
// is not shipped, and a specific speed without meaning, by file, row, column and value.
TEST(MocSuterSets, DevicesTableNamesTheSetAndRefusesOthers) {
  const std::string header =
      "name,kind,node,q1_m3_s,h1_m,q2_m3_s,h2_m,q3_m3_s,h3_m,rated_flow_m3_s,rated_speed_rpm,"
      "inertia_kgm2,suter_set,specific_speed\n";
  const std::string pump = "pump1,pump,1,0,40,0.1,30,0.15,20,0.1,1500,3,";
  const DeviceTable table = ReadDeviceTable(header + pump + "radial,30\n", "devices.csv");
  const auto& read = std::get<PumpParameters>(table.devices.at(0).parameters);
  EXPECT_EQ(read.suter_set, "radial");
  EXPECT_EQ(read.specific_speed, 30);
  struct Case {
    const char* cells;
    const char* message;
  };
  const Case cases[] = {
      {"axial,", "devices.csv: row 2, column M (suter_set): expected one of radial, read «axial»"},
      {",0", "devices.csv: row 2 (pump1): pump: specific_speed must be greater than zero, not 0"},
  };
  for (const Case& c : cases) {
    try {
      ReadDeviceTable(header + pump + c.cells + "\n", "devices.csv");
      ADD_FAILURE() << c.cells << ": accepted";
    } catch (const console::Error& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message));
    }
  }
}

// The pump's speed, flow and head over a run.
class PumpTrace final : public RunObserver {
 public:
  explicit PumpTrace(const Pump& pump) : pump_(pump) {}
  void AfterStep(const StepView& view) override {
    time.push_back(view.time);
    speed.push_back(pump_.speed_rpm() / 1500);
    flow.push_back(pump_.flow() / 0.1);
    head.push_back(pump_.head());
  }
  std::vector<double> time, speed, flow, head;  // speed and flow relative to the rated

 private:
  const Pump& pump_;
};

// 0: pumping, 1: reverse flow with forward rotation, 2: turbine, 3: reverse rotation with
// forward flow.
int Quadrant(double speed, double flow) {
  if (speed > 0) return flow >= 0 ? 0 : 1;
  return flow < 0 ? 2 : 3;
}

// Tripped without its check valve below a reservoir 30 m up, the pump's flow reverses, then its
// speed: it dissipates, then runs as a turbine. Along the way its head never jumps: from one
// step to the next h = (α² + v²)·WH(θ) changes by no more than the characteristic's steepest
// step between two rows allows for the angle turned, with the change of α² + v² at the largest
// |WH|; and the angle never skips a row.
TEST(MocSuterSets, TripWithoutCheckValveRunsIntoTheTurbineSmoothlyWithEachSet) {
  const Liquid liquid = InviscidWater();
  constexpr double kTrip = 0.5;
  for (const SuterSet& set : ShippedSuterSets()) {
    PumpParameters parameters = TrippedPump(kTrip);
    parameters.suter_set = set.name;
    Network network = Line(liquid, {PlainPipe(500, 0.3)});
    auto pump = std::make_unique<Pump>(liquid, parameters);
    const Pump& view = *pump;
    network.nodes[0].element = std::move(pump);
    network.nodes[1].element = SupplyAtHead(liquid, 10 + 30);
    Transient engine(std::move(network), {0.005, 40});
    PumpTrace trace(view);
    EXPECT_NEAR(StartFromSteadyFlow(engine, &trace), 0.1, 1e-9) << set.name;
    engine.Run(kTrip + 40, &trace);

    std::vector<int> visited;
    double flow_reversed = -1, speed_reversed = -1;
    for (size_t k = 0; k < trace.time.size(); ++k) {
      const int quadrant = Quadrant(trace.speed[k], trace.flow[k]);
      if (visited.empty() || visited.back() != quadrant) visited.push_back(quadrant);
      if (flow_reversed < 0 && trace.flow[k] < 0) flow_reversed = trace.time[k];
      if (speed_reversed < 0 && trace.speed[k] < 0) speed_reversed = trace.time[k];
    }
    ASSERT_GE(visited.size(), 3u) << set.name;
    EXPECT_EQ(visited[0], 0) << set.name;
    EXPECT_EQ(visited[1], 1) << set.name;
    EXPECT_EQ(visited[2], 2) << set.name;
    EXPECT_GT(flow_reversed, kTrip) << set.name;
    EXPECT_GT(speed_reversed, flow_reversed) << set.name;

    const Table& wh = set.curves.head;
    const double row = wh.x[1] - wh.x[0];
    const double steepest = LargestStep(wh) / row;  // per degree
    double largest = 0;
    for (double value : wh.y) largest = std::max(largest, std::fabs(value));
    for (size_t k = 1; k < trace.time.size(); ++k) {
      const double before = Square(trace.speed[k - 1]) + Square(trace.flow[k - 1]);
      const double after = Square(trace.speed[k]) + Square(trace.flow[k]);
      const double turn =
          std::fabs(std::remainder(SuterAngle(trace.speed[k], trace.flow[k]) -
                                       SuterAngle(trace.speed[k - 1], trace.flow[k - 1]),
                                   360.0));
      ASSERT_LT(turn, row) << set.name << " at " << trace.time[k];
      const double allowed = view.rated_head() * (std::max(before, after) * steepest * turn +
                                                  std::fabs(after - before) * largest);
      ASSERT_LE(std::fabs(trace.head[k] - trace.head[k - 1]), allowed)
          << set.name << " at " << trace.time[k];
    }
  }
}

}  // namespace
}  // namespace moc
