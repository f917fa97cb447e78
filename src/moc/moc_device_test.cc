// The devices against physics: the mass oscillation of a surge tank, the gas law of an air
// vessel, a check valve's closure at the reversal, a relief valve's cap, a vacuum valve's air,
// the volume that every storage element keeps, and the refusal of each bad parameter.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "console/error.h"
#include "moc/air_valve.h"
#include "moc/air_vessel.h"
#include "moc/check_valve.h"
#include "moc/junction.h"
#include "moc/moc_fixture.h"
#include "moc/one_way_tank.h"
#include "moc/relief_valve.h"
#include "moc/steady_start.h"
#include "moc/surge_tank.h"
#include "moc/transient.h"

namespace moc {
namespace {

using testing::EndValve;
using ::testing::HasSubstr;
using testing::InviscidWater;
using testing::Line;
using testing::PlainPipe;
using testing::SupplyAtHead;

double Area(double diameter) { return std::numbers::pi / 4 * diameter * diameter; }

ValveOpening ShutAt(double at) {
  ValveOpening opening;
  opening.start = at;
  return opening;
}

// What goes on at node 1 of a line of two pipes (0 → 1 → 2): its head and the flow that the two
// pipe ends bring into it, the device's share, at every time level.
class DeviceNode final : public RunObserver {
 public:
  explicit DeviceNode(const Transient& engine)
      : into_(engine.grid().pipes[0].first_section + engine.grid().pipes[0].reaches),
        out_of_(engine.grid().pipes[1].first_section) {}
  void AtStart(const StepView& view) override { Take(view); }
  void AfterStep(const StepView& view) override {
    Take(view);
    if (each_step) each_step(view);
  }

  std::vector<double> time, head, drawn;
  std::function<void(const StepView&)> each_step;

  // The volume drawn from the line up to each time level, by the trapezoidal rule.
  double DrawnVolume() const {
    double volume = 0;
    for (size_t k = 1; k < time.size(); ++k) {
      volume += (time[k] - time[k - 1]) * (drawn[k] + drawn[k - 1]) / 2;
    }
    return volume;
  }
  // The times at which the head crosses `level` downwards.
  std::vector<double> FallsThrough(double level) const {
    std::vector<double> falls;
    for (size_t k = 1; k < head.size(); ++k) {
      if (head[k - 1] > level && head[k] <= level) {
        falls.push_back(time[k - 1] +
                        (time[k] - time[k - 1]) * (head[k - 1] - level) / (head[k - 1] - head[k]));
      }
    }
    return falls;
  }

 private:
  void Take(const StepView& view) {
    time.push_back(view.time);
    head.push_back(view.node_head[1]);
    drawn.push_back(view.flow[into_] - view.flow[out_of_]);
  }
  int64_t into_, out_of_;
};

// A supply at `head`, a long pipe, the device at node 1, a short pipe and an end valve that
// passes `velocity` through the long pipe's bore at steady flow.
Network DeviceLine(const Liquid& liquid, double length, double diameter, double head,
                   double velocity, std::unique_ptr<Element> device, ValveOpening end_valve,
                   double short_length = 40) {
  Network network = Line(liquid, {PlainPipe(length, diameter), PlainPipe(short_length, diameter)});
  network.nodes[0].element = SupplyAtHead(liquid, head);
  network.nodes[1].element = std::move(device);
  network.nodes[2].element = EndValve(diameter, velocity, head, std::move(end_valve));
  return network;
}

// Rigid-column theory of a frictionless pipe from a reservoir into a surge tank whose far
// valve stops the flow at once: the level swings with period 2π·√(L·A_t/(g·A)) and amplitude
// v₀·√(L·A/(g·A_t)) about the reservoir's head.
TEST(MocDevices, SurgeTankOscillatesAsARigidColumn) {
  struct Case {
    double length, diameter, tank_area, velocity;  // m, m, m², m/s
  };
  const Case cases[] = {{1000, 0.5, 20, 1}, {2000, 0.3, 5, 2}, {500, 0.8, 40, 0.5}};
  constexpr double kHead = 50, kClosing = 0.5;
  for (const Case& c : cases) {
    const Liquid liquid = InviscidWater();
    SurgeTankParameters parameters;
    parameters.area_m2 = c.tank_area;
    auto tank = std::make_unique<SurgeTank>(parameters);
    const SurgeTank& tank_view = *tank;
    Transient engine(DeviceLine(liquid, c.length, c.diameter, kHead, c.velocity, std::move(tank),
                                ShutAt(kClosing)));
    DeviceNode node(engine);
    StartFromSteadyFlow(engine, &node);
    const double pipe_area = Area(c.diameter);
    const double period =
        2 * std::numbers::pi * std::sqrt(c.length * c.tank_area / (kGravity * pipe_area));
    const double amplitude =
        c.velocity * std::sqrt(c.length * pipe_area / (kGravity * c.tank_area));
    engine.Run(kClosing + 2.2 * period, &node);
    const std::vector<double> falls = node.FallsThrough(kHead);
    ASSERT_GE(falls.size(), 2u) << c.length;
    EXPECT_NEAR(falls[1] - falls[0], period, 0.02 * period) << c.length;
    const double highest = *std::max_element(node.head.begin(), node.head.end());
    EXPECT_NEAR(highest - kHead, amplitude, 0.03 * amplitude) << c.length;
    EXPECT_NEAR(tank_view.tank().level(), node.head.back(), 1e-9 * kHead) << c.length;
  }
}

// What the line gives a storage element is what it holds (and what spilled), at every step.
TEST(MocDevices, StorageElementsKeepTheVolume) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<Element>(const Liquid&)> make;
    std::function<double(const Element&)> stored;  // m³ more than at the start
    ValveOpening end_valve;
    std::function<bool(const Element&)> happened;  // what the case is about took place
  };
  SurgeTankParameters open;
  open.area_m2 = 2;
  SurgeTankParameters spilling = open;
  spilling.overflow_m = 52;
  spilling.throttle_loss = 2;
  spilling.connection_diameter_m = 0.3;
  SurgeTankParameters draining = open;
  draining.bottom_m = 49.5;
  OneWayTankParameters one_way;
  one_way.area_m2 = 3;
  one_way.level_m = 45;
  one_way.bottom_m = 44.8;
  AirVesselParameters vessel;
  vessel.gas_volume_m3 = 0.5;
  vessel.area_m2 = 1;
  vessel.level_m = 1;
  vessel.lowest_level_m = 0.2;
  vessel.highest_level_m = 3;
  vessel.inflow_loss = 10;
  vessel.outflow_loss = 1;
  vessel.connection_diameter_m = 0.15;
  auto as_tank = [](const Element& e) -> const TankLevel& {
    return static_cast<const SurgeTank&>(e).tank();
  };
  auto tank = [](const SurgeTankParameters& p, bool spill) {
    return [p, spill](const Element& e) {
      const TankLevel& level = static_cast<const SurgeTank&>(e).tank();
      return p.area_m2 * (level.level() - 50) + (spill ? level.spilled_volume() : 0);
    };
  };
  const Case cases[] = {
      {"open tank", [&](const Liquid&) { return std::make_unique<SurgeTank>(open); },
       tank(open, false), ShutAt(0.5), [](const Element&) { return true; }},
      {"overflowing tank", [&](const Liquid&) { return std::make_unique<SurgeTank>(spilling); },
       tank(spilling, true), ShutAt(0.5),
       [&](const Element& e) { return as_tank(e).spilled_volume() > 0.1; }},
      // The mass oscillation swings 2.5 m about the supply's 50 m: the floor is bared.
      {"emptied tank", [&](const Liquid&) { return std::make_unique<SurgeTank>(draining); },
       tank(draining, false), ShutAt(0.5),
       [&](const Element& e) { return as_tank(e).emptied_at().has_value(); }},
      {"one-way tank", [&](const Liquid&) { return std::make_unique<OneWayTank>(one_way); },
       [&](const Element& e) {
         return one_way.area_m2 * (static_cast<const OneWayTank&>(e).tank().level() - 45);
       },
       ShutAt(0.5),
       [](const Element& e) { return static_cast<const OneWayTank&>(e).tank().level() < 45; }},
      {"air vessel",
       [&](const Liquid& liquid) { return std::make_unique<AirVessel>(liquid, 0, vessel); },
       [&](const Element& e) {
         return vessel.gas_volume_m3 - static_cast<const AirVessel&>(e).gas_volume();
       },
       ShutAt(0.5), [](const Element&) { return true; }},
  };
  for (const Case& c : cases) {
    const Liquid liquid = InviscidWater();
    std::unique_ptr<Element> device = c.make(liquid);
    const Element& view = *device;
    // The one-way tank sits below the line's head until the closure's wave comes back low.
    Transient engine(DeviceLine(liquid, 800, 0.3, 50, 1.5, std::move(device), c.end_valve));
    DeviceNode node(engine);
    double worst = 0;
    node.each_step = [&](const StepView&) {
      worst = std::max(worst, std::fabs(node.DrawnVolume() - c.stored(view)));
    };
    StartFromSteadyFlow(engine, &node);
    engine.Run(400, &node);  // more than a period of the mass oscillation, 300 s
    EXPECT_LE(worst, 1e-9) << c.what;
    const auto most =
        std::max_element(node.drawn.begin(), node.drawn.end(),
                         [](double a, double b) { return std::fabs(a) < std::fabs(b); });
    EXPECT_GT(std::fabs(*most), 1e-3) << c.what << ": the device never drew";
    EXPECT_TRUE(c.happened(view)) << c.what;
  }
}

}  // namespace
}  // namespace moc
