// Pumps and valves joined to each other without pipes: two pumps in parallel that hold their
// steady state and share its flow, their trips together and one at a time, a pump and the valve
// after it closing, and a pump that draws from a tank no pipe joins, down to its floor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "moc/transient.h"
#include "network/inp_reader.h"
#include "network/network_run_fixture.h"
#include "network/steady_state.h"
#include "network/transient_network.h"

namespace network {
namespace {

using Run = testing::NetworkRun;
using testing::StartNetworkRun;

// Two equal pumps from the suction reservoir R1 into the junction J1, and a main to R2.
const std::string kParallel =
    "[OPTIONS]\nUNITS LPS\nHEADLOSS H-W\n[JUNCTIONS]\nJ1 0 0\nJ9 0 0\n[RESERVOIRS]\nR1 10\nR2 40\n"
    "[PIPES]\nP1 J1 J9 200 300 120\nP9 J9 R2 1800 300 120\n[PUMPS]\nPU1 R1 J1 HEAD C1\nPU2 R1 J1 "
    "HEAD C1\n"
    "[CURVES]\nC1 50 45\n[END]\n";

TEST(MachineStationTest, ParallelPumpsHoldTheirSteadyStateAndShareItsFlow) {
  auto run = StartNetworkRun(kParallel);
  const double main_flow = run->steady.flows[run->Link("P1")];
  const double head = run->steady.heads[run->Node("J1")];
  ASSERT_GT(main_flow, 0.05);
  for (const double time : {0.5, 5.0}) {
    run->RunTo(time);
    SCOPED_TRACE(time);
    EXPECT_NEAR(run->Head("J1"), head, 1e-6);
    EXPECT_NEAR(run->PipeFlow("P1"), main_flow, 1e-8);
    EXPECT_NEAR(run->Flow("PU1"), main_flow / 2, 1e-8);
    EXPECT_NEAR(run->Flow("PU2"), main_flow / 2, 1e-8);
  }
}

TEST(MachineStationTest, TripsRunThePumpsDownTogetherOrLeaveTheOtherTheFlow) {
  using Kind = TransientEvent::Kind;
  struct Case {
    const char* name;
    std::vector<TransientEvent> trips;
  } cases[] = {
      {"both", {{Kind::kPump, "PU1", 3, 0, 0}, {Kind::kPump, "PU2", 3, 0, 0}}},
      {"one", {{Kind::kPump, "PU1", 3, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TransientOptions options;
    options.events = c.trips;
    auto run = StartNetworkRun(kParallel, options);
    const double steady = run->Flow("PU1");
    double least = HUGE_VAL, most_apart = 0, most_other = 0;
    while (run->engine->time() < 30) {
      run->engine->Step();
      least = std::min({least, run->Flow("PU1"), run->Flow("PU2")});
      most_apart = std::max(most_apart, std::fabs(run->Flow("PU1") - run->Flow("PU2")));
      most_other = std::max(most_other, run->Flow("PU2"));
      // What the pumps send is what leaves the junction into the main.
      const moc::PipeGrid& cut = run->engine->grid().pipes[0];
      ASSERT_NEAR(run->Flow("PU1") + run->Flow("PU2"), run->engine->flows()[cut.first_section],
                  1e-9)
          << run->engine->time();
    }
    // Their check valves hold: nothing flows back from the main into the suction.
    EXPECT_GE(least, 0);
    EXPECT_LT(run->Flow("PU1"), 1e-9);
    if (c.trips.size() == 2) {
      EXPECT_LT(most_apart, 1e-9);
      EXPECT_LT(run->Flow("PU2"), 1e-9);
    } else {
      // Alone against the main's head the running pump gives more than its half of two.
      EXPECT_GT(run->Flow("PU2"), steady * 1.2);
      EXPECT_GT(most_other, steady * 1.2);
      const auto* tripped =
          dynamic_cast<const moc::Pump*>(LinkMachine(run->built, run->Link("PU1")));
      ASSERT_NE(tripped, nullptr);
      EXPECT_LT(tripped->speed_rpm(), 0.5 * options.pump_speed_rpm);
    }
  }
}

// A pump from R1 into J1, where the valve V1 takes its flow on to the main: no pipe between.
TEST(MachineStationTest, ValveAfterThePumpClosesItToItsShutoffHead) {
  const std::string file =
      "[OPTIONS]\nUNITS LPS\nHEADLOSS H-W\n[JUNCTIONS]\nJ1 0 0\nJ2 0 0\nJ9 0 0\n[RESERVOIRS]\n"
      "R1 10\nR2 40\n[PIPES]\nP1 J2 J9 200 300 120\nP9 J9 R2 1800 300 120\n[PUMPS]\nPU1 R1 J1 HEAD "
      "C1\n"
      "[VALVES]\nV1 J1 J2 300 TCV 2\n[CURVES]\nC1 50 45\n[END]\n";
  TransientOptions options;
  options.events = {{TransientEvent::Kind::kValve, "V1", 10, 4, 0}};
  auto run = StartNetworkRun(file, options);
  const double steady = run->Flow("PU1");
  ASSERT_GT(steady, 0.03);
  run->RunTo(9);
  EXPECT_NEAR(run->Flow("PU1"), steady, 1e-8);
  EXPECT_NEAR(run->Head("J1"), run->steady.heads[run->Node("J1")], 1e-6);
  while (run->engine->time() < 30) {
    run->engine->Step();
    ASSERT_NEAR(run->Flow("PU1"), run->Flow("V1"), 1e-9) << run->engine->time();
  }
  EXPECT_EQ(run->Flow("V1"), 0);
  // The pump stands against the shut valve: the file's curve of one point rises to 4/3 of its
  // head at no flow, and its check valve holds whatever more the junction keeps between them.
  EXPECT_GE(run->Head("J1") - 10, 45 * 4.0 / 3 - 1e-6);
}

// A pump from the tank T1 (2 m across, no pipe joins it) into the main: the level falls by the
// pumped volume over the tank's area, and at the floor the pump gets nothing more.
TEST(MachineStationTest, PumpFromATankLowersItsLevelAtItsFlowDownToTheFloor) {
  const std::string file =
      "[OPTIONS]\nUNITS LPS\nHEADLOSS H-W\n[JUNCTIONS]\nJ1 0 0\nJ9 0 0\n[RESERVOIRS]\nR2 40\n"
      "[TANKS]\nT1 5 4 1 6 2\n[PIPES]\nP1 J1 J9 200 300 120\nP9 J9 R2 1800 300 120\n[PUMPS]\nPU1 "
      "T1 J1 HEAD C1\n"
      "[CURVES]\nC1 50 45\n[END]\n";
  auto run = StartNetworkRun(file);
  const double area = M_PI;  // m², 2 m across
  ASSERT_NEAR(run->Head("T1"), 9, 1e-9);
  run->engine->Step();
  const double start = run->Head("T1");
  EXPECT_LT(start, 9);
  double pumped = 0, before = run->Flow("PU1");
  const double dt = run->engine->grid().time_step;
  while (run->engine->time() < 10) {
    run->engine->Step();
    pumped += dt * (before + run->Flow("PU1")) / 2;
    before = run->Flow("PU1");
  }
  ASSERT_GT(pumped, 0.05);
  EXPECT_NEAR(run->Head("T1"), start - pumped / area, 1e-9);
  // Some 0.06 m³/s from 3 m above the floor of π m²: empty within some 160 s.
  run->RunTo(400);
  const moc::TankLevel& tank =
      *run->built.stations[static_cast<size_t>(run->built.link_node[run->Link("PU1")])]
           ->side(0)
           .tank;
  ASSERT_TRUE(tank.emptied_at().has_value());
  EXPECT_LT(run->Head("T1"), 6 + 1e-3);
  EXPECT_LT(std::fabs(run->Flow("PU1")), 1e-6);
}

}  // namespace
}  // namespace network
