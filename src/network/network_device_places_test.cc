// The steady state of a network with devices in its pipes: each device in line holds its own law
// across it at the steady flow (a valve's loss, a pump's gain), the pieces of a pipe lose the
// pipe's friction and minor loss in proportion to their lengths, a device beside the line changes
// nothing, and a check valve against the flow holds its pipe shut.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "console/error.h"
#include "moc/device_placement.h"
#include "moc/device_table.h"
#include "network/device_places.h"
#include "network/inp_reader.h"
#include "network/steady_state.h"
#include "network/transient_network.h"

namespace network {
namespace {

// R1 → P1 (600 m, a minor loss of 3) → J1 → P2 (400 m) → R2.
std::string Network(double r1, double r2) {
  return "[OPTIONS]\nUNITS LPS\nHEADLOSS D-W\n[JUNCTIONS]\nJ1 0 0\n[RESERVOIRS]\nR1 " +
         std::to_string(r1) + "\nR2 " + std::to_string(r2) +
         "\n[PIPES]\nP1 R1 J1 600 300 0.1 3\nP2 J1 R2 400 300 0.1 0\n[END]\n";
}

struct Solved {
  NetworkModel model;
  moc::DeviceTable table;
  std::vector<DevicePlace> places;
  SteadyWithDevices steady;
};

Solved Solve(const std::string& network, const std::string& devices) {
  Solved s;
  s.model = ReadNetworkFile(network, "net.inp");
  s.table = moc::ReadDeviceTable(devices, "devices.csv");
  s.places = PlaceNetworkDevices(s.model, s.table);
  s.steady = SolveSteadyStateWithDevices(s.model, s.table, s.places, LiquidOf(s.model, 2.1e9));
  return s;
}

TEST(NetworkDevicePlacesTest, EachDeviceInLineHoldsItsLawAndThePiecesShareThePipesLoss) {
  const Solved s = Solve(Network(50, 40),
                         "name,kind,element,at_m,area_m2,diameter_m,open_loss,q1_m3_s,h1_m,q2_m3_s,"
                         "h2_m,q3_m3_s,h3_m,rated_flow_m3_s,rated_speed_rpm,inertia_kgm2\n"
                         "tank1,surge_tank,P1,200,1,,,,,,,,,,,\n"
                         "iv1,inline_valve,P1,450,,0.25,2,,,,,,,,,\n"
                         "pump1,pump,P2,100,,,,0,30,0.1,25,0.2,10,0.1,1480,2\n");
  const SteadyState& steady = s.steady.steady;
  const double q1 = steady.flows[0], q2 = steady.flows[1];
  ASSERT_GT(q1, 0.05);
  EXPECT_NEAR(q1, q2, 1e-9);
  const DeviceSides tank = s.steady.sides[0], valve = s.steady.sides[1], pump = s.steady.sides[2];
  EXPECT_EQ(tank.upstream, tank.downstream);

  const moc::Liquid liquid = LiquidOf(s.model, 2.1e9);
  for (size_t d : {size_t{1}, size_t{2}}) {
    const auto element = moc::MakeDeviceElement(s.table.devices[d], liquid, 0, std::nullopt);
    const DeviceSides sides = s.steady.sides[d];
    EXPECT_NEAR(sides.upstream - sides.downstream, element->SteadyHeadLoss(0, d == 1 ? q1 : q2),
                1e-7)
        << s.table.devices[d].name;
  }
  // P1's pieces of 200, 250 and 150 m lose its friction and minor loss by their lengths.
  ASSERT_EQ(s.model.nodes[1].id, "R1");
  const double r1 = steady.heads[1], j1 = steady.heads[0];
  const double per_metre = (r1 - tank.upstream) / 200;
  EXPECT_NEAR((tank.downstream - valve.upstream) / 250, per_metre, 1e-9);
  EXPECT_NEAR((valve.downstream - j1) / 150, per_metre, 1e-9);
  EXPECT_GT(pump.downstream, pump.upstream);
}

TEST(NetworkDevicePlacesTest,
     ADeviceBesideTheLineLeavesTheSteadyStateAsTheFilesAndACheckValveHolds) {
  const std::string network = Network(40, 50);  // R2 above R1: the flow runs back through P1
  const SteadyState file = SolveSteadyState(ReadNetworkFile(network, "net.inp"));
  ASSERT_LT(file.flows[0], -0.01);
  const Solved beside =
      Solve(network, "name,kind,element,at_m,area_m2\ntank1,surge_tank,P1,200,1\n");
  for (size_t i = 0; i < file.heads.size(); ++i) {
    EXPECT_NEAR(beside.steady.steady.heads[i], file.heads[i], 1e-9);
  }
  EXPECT_NEAR(beside.steady.steady.flows[0], file.flows[0], 1e-12);

  const Solved check = Solve(
      network, "name,kind,element,at_m,diameter_m,open_loss\ncv1,check_valve,P1,200,0.3,0.5\n");
  EXPECT_NEAR(check.steady.steady.flows[0], 0, 1e-9);
  EXPECT_NEAR(check.steady.steady.flows[1], 0, 1e-9);
  EXPECT_NEAR(check.steady.sides[0].upstream, 40, 1e-6);
  EXPECT_NEAR(check.steady.sides[0].downstream, 50, 1e-6);
}

// A device sits at either side of a machine joined without a pipe, at a pipe's check valve too,
// but not at both, as each side's device sees the other side through the machine, nor at a
// station's junction.
TEST(NetworkDevicePlacesTest, ADeviceAtAMachinesJunctionTakesOneSideOfIt) {
  const std::string head =
      "[OPTIONS]\nUNITS LPS\n[JUNCTIONS]\nJ1 0 0\nJ2 0 0\n[RESERVOIRS]\nR1 50\nR2 40\n[PIPES]\n";
  const std::string tanks = "name,kind,element,area_m2\ntank1,surge_tank,J1,1\n";
  const struct {
    std::string links, devices, refusal;  // refusal: none, the build takes it
  } cases[] = {
      {"P1 J1 J2 300 300 100 0\nP2 J2 R2 200 300 100 0\n[VALVES]\nV1 R1 J1 300 TCV 2\n", tanks, ""},
      {"P0 R1 J1 100 300 100 0\nP1 J1 J2 300 300 100 0 CV\nP2 J2 R2 200 300 100 0\n", tanks, ""},
      {"P0 R1 J1 100 300 100 0\nP2 J2 R2 200 300 100 0\n[VALVES]\nV1 J1 J2 300 TCV 2\n",
       tanks + "tank2,surge_tank,J2,1\n",
       "devices.csv: row 2 (tank1): element J1: the junction joins V1 without a pipe, whose other "
       "side holds device tank2 already; put one of them in a pipe"},
      {"P1 J1 J2 300 300 100 0\nP2 J2 R2 200 300 100 0\n[PUMPS]\nPU1 R1 J1 HEAD C1\n"
       "PU2 R1 J1 HEAD C1\n[CURVES]\nC1 50 20\n",
       tanks,
       "devices.csv: row 2 (tank1): element J1: the junction joins PU1, PU2 without pipes; put the "
       "device in a pipe of the junction"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.links);
    const NetworkModel model = ReadNetworkFile(head + c.links + "[END]\n", "net.inp");
    const moc::DeviceTable table = moc::ReadDeviceTable(c.devices, "devices.csv");
    TransientOptions options;
    options.devices = &table;
    try {
      const TransientNetwork built = BuildTransientNetwork(model, SolveSteadyState(model), options);
      EXPECT_EQ(c.refusal, "");
      EXPECT_NE(built.device_elements[0], nullptr);
      EXPECT_STREQ(built.device_elements[0]->Name(), "surge tank");
    } catch (const console::Error& refusal) {
      EXPECT_THAT(refusal.what(), ::testing::HasSubstr(c.refusal));
      EXPECT_NE(c.refusal, "");
    }
  }
}

}  // namespace
}  // namespace network
