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
#include "moc/dead_end.h"
#include "moc/junction.h"
#include "moc/moc_fixture.h"
#include "moc/one_way_tank.h"
#include "moc/pump.h"
#include "moc/relief_valve.h"
#include "moc/steady_start.h"
#include "moc/supply.h"
#include "moc/surge_tank.h"
#include "moc/transient.h"
#include "moc/valve.h"

namespace moc {
namespace {

using testing::EndValve;
using ::testing::HasSubstr;
using testing::InviscidWater;
using testing::Line;
using testing::PlainPipe;
using testing::SupplyAtHead;

ValveOpening ShutAt(double at) {
  ValveOpening opening;
  opening.start = at;
  return opening;
}

// What goes on at node 1 of a line of two pipes (0 → 1 → 2) or at the end of one pipe: its head
// and the flow that the pipe ends bring into it, the device's share, at every time level.
class DeviceNode final : public RunObserver {
 public:
  // A line of one pipe has its device at the pipe's end: all the pipe brings is drawn.
  explicit DeviceNode(const Transient& engine)
      : into_(engine.grid().pipes[0].first_section + engine.grid().pipes[0].reaches),
        out_of_(engine.grid().pipes.size() > 1 ? engine.grid().pipes[1].first_section : -1) {}
  void AtStart(const StepView& view) override { Take(view); }
  void AfterStep(const StepView& view) override {
    Take(view);
    if (each_step) each_step(view);
  }

  std::vector<double> time, head, drawn, through;  // through: out of pipe 1 into the node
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
    drawn.push_back(view.flow[into_] - (out_of_ >= 0 ? view.flow[out_of_] : 0));
    through.push_back(view.flow[into_]);
  }
  int64_t into_, out_of_;
};

// A supply's head: held, or a table of time against head.
std::unique_ptr<Element> SupplyOfHeads(const Liquid& liquid, std::vector<double> times,
                                       std::vector<double> heads) {
  PressureHistory history;
  for (double& head : heads) head *= liquid.SpecificWeight();
  history.table = {std::move(times), std::move(heads)};
  return std::make_unique<Supply>(liquid, 0, history);
}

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
    const double pipe_area = CircleArea(c.diameter);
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
  AirVesselParameters small_vessel = vessel;  // its level falls to its outlet as it expands
  small_vessel.lowest_level_m = 0.97;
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
      {"emptied air vessel",
       [&](const Liquid& liquid) { return std::make_unique<AirVessel>(liquid, 0, small_vessel); },
       [&](const Element& e) {
         return small_vessel.gas_volume_m3 - static_cast<const AirVessel&>(e).gas_volume();
       },
       ShutAt(0.5),
       [](const Element& e) {
         const auto& emptied = static_cast<const AirVessel&>(e);
         return emptied.emptied_at().has_value() && emptied.level() >= 0.97;
       }},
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

// Without throttling the node's pressure is the gas's: p·Vⁿ holds along the run, while the
// vessel takes the surge of a closure and gives its liquid to a falling supply.
TEST(MocDevices, AirVesselKeepsItsGasLaw) {
  struct Case {
    const char* what;
    double polytropic;
    std::optional<double> gas_pressure;  // Pa, gauge
    std::vector<double> times, heads;    // of the supply
    ValveOpening end_valve;
    bool compressed;  // as well as expanded
  };
  // At 50 m of head and 1 m of level above the node, the gas stands at 49 m of gauge head.
  const double kGauge = 49 * 1000 * kGravity;
  const Case cases[] = {
      {"closure, polytropic", 1.2, std::nullopt, {0}, {50}, ShutAt(0.5), true},
      {"closure, isothermal, pressure given", 1.0, kGauge, {0}, {50}, ShutAt(0.5), true},
      {"falling supply", 1.4, kGauge, {0, 1, 3}, {50, 50, 20}, ShutAt(1e9), false},
  };
  for (const Case& c : cases) {
    const Liquid liquid = InviscidWater();
    AirVesselParameters parameters;
    parameters.gas_volume_m3 = 0.8;
    parameters.gas_pressure_pa = c.gas_pressure;
    parameters.polytropic = c.polytropic;
    parameters.area_m2 = 1.2;
    parameters.level_m = 1;
    parameters.lowest_level_m = -10;
    parameters.highest_level_m = 10;
    auto vessel = std::make_unique<AirVessel>(liquid, 0, parameters);
    const AirVessel& view = *vessel;
    Network network = DeviceLine(liquid, 800, 0.3, 50, 1.5, std::move(vessel), c.end_valve);
    network.nodes[0].element = SupplyOfHeads(liquid, c.times, c.heads);
    Transient engine(std::move(network));
    DeviceNode node(engine);
    double first = 0, worst = 0, least = HUGE_VAL, most = 0;
    node.each_step = [&](const StepView& step) {
      const double gas =
          liquid.SpecificWeight() * (step.node_head[1] - view.level()) + parameters.atmosphere_pa;
      const double product = gas * std::pow(view.gas_volume(), c.polytropic);
      if (first == 0) first = product;
      worst = std::max(worst, std::fabs(product / first - 1));
      least = std::min(least, view.gas_volume());
      most = std::max(most, view.gas_volume());
    };
    StartFromSteadyFlow(engine, &node);
    engine.Run(60, &node);
    EXPECT_LE(worst, 1e-6) << c.what;
    if (c.compressed) {
      EXPECT_LT(least, 0.8 * parameters.gas_volume_m3) << c.what;
    }
    EXPECT_GT(most, 1.05 * parameters.gas_volume_m3) << c.what;
    EXPECT_FALSE(view.emptied_at()) << c.what;
  }
}

// A supply that falls below the far one's head reverses the flow: the check valve shuts in the
// first step in which a valve of its open loss would pass flow backwards, or over its dashpot's
// closing time from there, passes nothing backwards once shut, and opens again when the supply
// rises.
TEST(MocDevices, CheckValveShutsAtTheReversal) {
  struct Case {
    double closing_time;  // s
    bool at_end;          // at the end of one pipe, before a held head of 40 m
  };
  const Case cases[] = {{0, false}, {0.4, false}, {1.5, false}, {0, true}, {0.4, true}};
  constexpr double kDiameter = 0.3, kOpenLoss = 2, kFarHead = 40;
  const GridSettings kGrid{0.01, 40};  // steps of 10 to 20 ms, well inside the dashpot times
  const Liquid liquid = testing::Water();
  auto line = [&](std::unique_ptr<Element> device, bool at_end) {
    const Pipe pipe = PlainPipe(at_end ? 1000 : 500, kDiameter, 1e-4);
    Network network = at_end ? Line(liquid, {pipe}) : Line(liquid, {pipe, pipe});
    network.nodes[0].element = SupplyOfHeads(liquid, {0, 1, 1.5, 20, 20.5}, {50, 50, 20, 20, 60});
    network.nodes[1].element = std::move(device);
    if (!at_end) network.nodes[2].element = SupplyAtHead(liquid, kFarHead);
    return network;
  };
  auto outlet = [&](bool at_end) { return at_end ? std::optional(kFarHead) : std::nullopt; };
  // The twin: a valve of the same loss that never shuts, to find the reversal.
  ValveCharacteristic open;
  open.diameter = kDiameter;
  open.open_loss = kOpenLoss;
  auto reversal_of = [&](bool at_end, double* step) {
    Transient twin(line(std::make_unique<Valve>(ShutAt(1e9), open, outlet(at_end)), at_end), kGrid);
    DeviceNode twin_node(twin);
    StartFromSteadyFlow(twin, &twin_node);
    twin.Run(30, &twin_node);
    *step = twin.grid().time_step;
    const auto reversed = std::find_if(twin_node.through.begin(), twin_node.through.end(),
                                       [](double q) { return q < 0; });
    EXPECT_NE(reversed, twin_node.through.end());
    return twin_node.time[reversed - twin_node.through.begin()];
  };
  for (const Case& c : cases) {
    double step;
    const double reversal = reversal_of(c.at_end, &step);
    CheckValveParameters parameters{kDiameter, kOpenLoss, c.closing_time};
    auto valve = std::make_unique<CheckValve>(parameters, outlet(c.at_end));
    const CheckValve& view = *valve;
    Transient engine(line(std::move(valve), c.at_end), kGrid);
    DeviceNode node(engine);
    double least = 0;
    bool back_unless_closing = false;
    std::optional<double> shut;
    node.each_step = [&](const StepView& step_view) {
      if (view.opening() == 0 && !shut) shut = step_view.time;
      const double q = node.through.back();
      least = std::min(least, q);
      back_unless_closing |= q < 0 && !(view.opening() > 0 && view.opening() < 1);
    };
    StartFromSteadyFlow(engine, &node);
    engine.Run(30, &node);
    ASSERT_TRUE(shut) << c.closing_time;
    EXPECT_NEAR(*shut, reversal + c.closing_time, step * 1.01) << c.closing_time;
    EXPECT_FALSE(back_unless_closing) << c.closing_time;
    if (c.closing_time == 0) {
      EXPECT_EQ(least, 0);
    } else {
      EXPECT_LT(least, 0) << c.closing_time << ": the dashpot lets some back";
    }
    EXPECT_EQ(view.opening(), 1) << c.closing_time;
    EXPECT_GT(node.through.back(), 0) << c.closing_time;
  }
}

// An instant closure drives a Joukowsky surge of 220 m at the relief valve, set at 70 m with
// 10 m of accumulation: a valve that follows the pressure at once holds it at 80 m, one that
// opens slowly lets more through but less than the unprotected surge, and its flow is never
// more than its Kv passes.
TEST(MocDevices, ReliefValveCapsThePressure) {
  struct Case {
    double opening_time, closing_time;  // s
  };
  const Case cases[] = {{0, 0}, {0, 3}, {0.2, 1}};
  const Liquid liquid = InviscidWater();
  constexpr double kSet = 70, kAccumulation = 10;  // m of head
  auto peak = [&](std::unique_ptr<Element> device, const ReliefValve* relief) {
    Transient engine(DeviceLine(liquid, 800, 0.3, 50, 1.5, std::move(device), ShutAt(0.5)));
    DeviceNode node(engine);
    double excess = 0;
    node.each_step = [&](const StepView& step) {
      if (!relief) return;
      const double most = relief->conductance() * std::sqrt(std::max(0.0, step.node_head[1]));
      excess = std::max(excess, relief->flow() - most * (1 + 1e-12));
    };
    StartFromSteadyFlow(engine, &node);
    engine.Run(20, &node);
    EXPECT_LE(excess, 0);
    if (relief) {
      EXPECT_GT(relief->relieved_volume(), 0.01);
    }
    return *std::max_element(node.head.begin(), node.head.end());
  };
  const double unprotected = peak(std::make_unique<Junction>(), nullptr);
  EXPECT_GT(unprotected, 200);
  double instant = 0;
  for (const Case& c : cases) {
    ReliefValveParameters parameters;
    parameters.set_pressure_pa = kSet * liquid.SpecificWeight();
    parameters.accumulation_pa = kAccumulation * liquid.SpecificWeight();
    parameters.kv = 400;
    parameters.opening_time_s = c.opening_time;
    parameters.closing_time_s = c.closing_time;
    auto relief = std::make_unique<ReliefValve>(liquid, 0, parameters);
    const ReliefValve* view = relief.get();
    const double highest = peak(std::move(relief), view);
    if (c.opening_time == 0) {
      EXPECT_LE(highest, (kSet + kAccumulation) * (1 + 1e-9)) << c.closing_time;
      EXPECT_GT(highest, kSet) << c.closing_time;
      instant = highest;
    } else {
      EXPECT_GT(highest, instant) << c.opening_time;
      EXPECT_LT(highest, unprotected) << c.opening_time;
    }
  }
}

// A supply that falls drags the summit of the line below the atmosphere, down to the vapour
// pressure without a valve: the vacuum valve there lets air in, so that the pressure stays
// within what its orifice needs of the atmosphere's; when the supply rises again the air leaves
// through the small orifice, all of it.
TEST(MocDevices, VacuumValveAdmitsAndExpelsAir) {
  struct Case {
    double inflow_diameter, lowest_gauge;  // m, Pa: the least pressure its orifice allows
  };
  const Case cases[] = {{0.1, -2e3}, {0.03, -30e3}};
  const Liquid liquid = testing::Water();
  constexpr double kSummit = 20;  // m
  auto line = [&](std::unique_ptr<Element> device) {
    Network network = Line(liquid, {PlainPipe(600, 0.3, 1e-4), PlainPipe(600, 0.3, 1e-4)});
    network.nodes[1].elevation = kSummit;
    network.nodes[0].element = SupplyOfHeads(liquid, {0, 1, 1.2, 15, 16}, {40, 40, 5, 5, 40});
    network.nodes[1].element = std::move(device);
    network.nodes[2].element = SupplyAtHead(liquid, 30);
    return network;
  };
  auto lowest_gauge = [&](DeviceNode& node) {
    const double head = *std::min_element(node.head.begin(), node.head.end());
    return liquid.SpecificWeight() * (head - kSummit);
  };
  Transient bare(line(std::make_unique<Junction>()));
  DeviceNode bare_node(bare);
  StartFromSteadyFlow(bare, &bare_node);
  bare.Run(60, &bare_node);
  EXPECT_LT(lowest_gauge(bare_node), -90e3);  // down to the vapour pressure's floor
  for (const Case& c : cases) {
    AirValveParameters parameters;
    parameters.inflow_diameter_m = c.inflow_diameter;
    parameters.outflow_diameter_m = 0.01;
    auto valve = std::make_unique<AirValve>(liquid, kSummit, parameters);
    const AirValve& view = *valve;
    Transient engine(line(std::move(valve)));
    DeviceNode node(engine);
    double most_air = 0;
    node.each_step = [&](const StepView&) { most_air = std::max(most_air, view.air_volume()); };
    StartFromSteadyFlow(engine, &node);
    engine.Run(60, &node);
    EXPECT_GT(most_air, 0.01) << c.inflow_diameter;
    EXPECT_GT(lowest_gauge(node), c.lowest_gauge) << c.inflow_diameter;
    EXPECT_EQ(view.air_volume(), 0) << c.inflow_diameter;
    EXPECT_EQ(view.air_mass(), 0) << c.inflow_diameter;
  }
}

// A pump of 30 m at 0.1 m³/s and 1500 rpm (its curve through 40 m at no flow and 20 m at
// 0.15 m³/s), drawing from a suction reservoir at 10 m.
PumpParameters TestPump(double inertia, bool check_valve, std::optional<double> trip) {
  PumpParameters pump;
  pump.curve = {{0, 0.1, 0.15}, {40, 30, 20}};
  pump.rated_flow_m3s = 0.1;
  pump.rated_speed_rpm = 1500;
  pump.rated_efficiency = 0.8;
  pump.inertia_kgm2 = inertia;
  pump.trip_s = trip;
  pump.check_valve = check_valve;
  pump.suction_head_m = 10;
  return pump;
}

// The pump's speed and flow over a run.
class PumpTrace final : public RunObserver {
 public:
  explicit PumpTrace(const Pump& pump) : pump_(pump) {}
  void AfterStep(const StepView& view) override {
    time.push_back(view.time);
    speed.push_back(pump_.speed_rpm() / 1500);
    flow.push_back(pump_.flow());
  }
  std::vector<double> time, speed, flow;

 private:
  const Pump& pump_;
};

// Tripped against a shut line, the check valve holds the flow at nothing and the torque is the
// shut-off torque β₀·α²·T_R: I·ω_R·dα/dt = −β₀·T_R·α² runs the speed down as
// α = 1/(1 + t/τ), τ = I·ω_R/(β₀·T_R).
TEST(MocDevices, PumpRunsDownByItsTorqueBalance) {
  const double cases[] = {0.5, 2, 8};  // kg·m²
  const Liquid liquid = InviscidWater();
  for (double inertia : cases) {
    Network network = Line(liquid, {PlainPipe(500, 0.3)});
    auto pump = std::make_unique<Pump>(liquid, TestPump(inertia, true, 0.0));
    const Pump& view = *pump;
    network.nodes[0].element = std::move(pump);
    network.nodes[1].element = std::make_unique<DeadEnd>();
    Transient engine(std::move(network), {0.01, 10});
    PumpTrace trace(view);
    StartFromSteadyFlow(engine, &trace);
    const double shut_off_torque = view.characteristic().torque.At(90);
    const double tau =
        inertia * 1500 * std::numbers::pi / 30 / (shut_off_torque * view.rated_torque());
    engine.Run(4 * tau, &trace);
    for (size_t k = 0; k < trace.time.size(); ++k) {
      const double expected = 1 / (1 + trace.time[k] / tau);
      ASSERT_NEAR(trace.speed[k], expected, 0.002 * expected) << inertia << " at " << trace.time[k];
      ASSERT_EQ(trace.flow[k], 0) << inertia;
    }
  }
}

// A step long against the pump's inertia (many times the run-down's τ, where the trapezoid's
// equation has no root at rest or above): the speed still runs down to rest, never rising,
// never below rest and never far from the torque balance's.
TEST(MocDevices, PumpRunsDownOverStepsLongAgainstItsInertia) {
  const Liquid liquid = InviscidWater();
  for (double inertia : {0.02, 0.005}) {
    Network network = Line(liquid, {PlainPipe(500, 0.3)});
    auto pump = std::make_unique<Pump>(liquid, TestPump(inertia, true, 0.0));
    const Pump& view = *pump;
    network.nodes[0].element = std::move(pump);
    network.nodes[1].element = std::make_unique<DeadEnd>();
    Transient engine(std::move(network), {0.01, 1});
    PumpTrace trace(view);
    StartFromSteadyFlow(engine, &trace);
    const double shut_off_torque = view.characteristic().torque.At(90);
    const double tau =
        inertia * 1500 * std::numbers::pi / 30 / (shut_off_torque * view.rated_torque());
    ASSERT_GT(engine.grid().time_step, 2 * tau) << inertia;
    engine.Run(40 * engine.grid().time_step, &trace);
    for (size_t k = 1; k < trace.time.size(); ++k) {
      const double expected = 1 / (1 + trace.time[k] / tau);
      ASSERT_TRUE(trace.speed[k] >= 0 && trace.speed[k] <= trace.speed[k - 1]) << inertia;
      ASSERT_NEAR(trace.speed[k], expected, 0.1) << inertia << " at " << trace.time[k];
    }
  }
}

// Tripped on a short line that lifts its flow 30 m, the pump and the column of water in it
// slow together: the engine's speed follows a rigid-column integration of the same pump
// (L/(gA)·dQ/dt = H_s + H_pump − H_d, I·ω_R·dα/dt = −T) within 2 % of the rated speed; with
// its check valve it never passes flow backwards.
TEST(MocDevices, PumpTripFollowsTheRigidColumn) {
  struct Case {
    double inertia;  // kg·m²
    bool check_valve;
    bool in_line;  // between two pipes of half the length, a supply at 10 m before it
  };
  const Case cases[] = {
      {3, false, false}, {10, false, false}, {3, true, false}, {3, false, true}, {3, true, true}};
  const Liquid liquid = InviscidWater();
  constexpr double kLength = 50, kDiameter = 0.3, kLift = 30, kTrip = 0.5;
  for (const Case& c : cases) {
    PumpParameters parameters = TestPump(c.inertia, c.check_valve, kTrip);
    Network network;
    if (c.in_line) {
      parameters.suction_head_m.reset();
      network =
          Line(liquid, {PlainPipe(kLength / 2, kDiameter), PlainPipe(kLength / 2, kDiameter)});
      network.nodes[0].element = SupplyAtHead(liquid, 10);
    } else {
      network = Line(liquid, {PlainPipe(kLength, kDiameter)});
    }
    auto pump = std::make_unique<Pump>(liquid, parameters);
    const Pump& view = *pump;
    network.nodes[c.in_line ? 1 : 0].element = std::move(pump);
    network.nodes.back().element = SupplyAtHead(liquid, 10 + kLift);
    Transient engine(std::move(network), {0.01, 20});
    PumpTrace trace(view);
    EXPECT_NEAR(StartFromSteadyFlow(engine, &trace), 0.1, 1e-9);
    engine.Run(kTrip + 12, &trace);

    // The rigid column by fourth-order Runge–Kutta on a fine step.
    const double column = kLength / (kGravity * CircleArea(kDiameter));
    const double omega = 1500 * std::numbers::pi / 30;
    auto rates = [&](double speed, double flow, double* d_speed, double* d_flow) {
      double head = view.HeadAt(speed, flow);
      *d_flow = (10 + head - (10 + kLift)) / column;
      if (c.check_valve && flow <= 0 && *d_flow < 0) *d_flow = 0;
      *d_speed = -view.rated_torque() * view.characteristic().Torque(speed, flow / 0.1) /
                 (c.inertia * omega);
    };
    double speed = 1, flow = 0.1, t = kTrip, worst = 0;
    constexpr double kStep = 1e-4;
    size_t k = 0;
    while (k < trace.time.size()) {
      if (trace.time[k] <= kTrip) {
        ++k;
        continue;
      }
      while (t + kStep / 2 < trace.time[k]) {
        double a1, q1, a2, q2, a3, q3, a4, q4;
        rates(speed, flow, &a1, &q1);
        rates(speed + kStep / 2 * a1, flow + kStep / 2 * q1, &a2, &q2);
        rates(speed + kStep / 2 * a2, flow + kStep / 2 * q2, &a3, &q3);
        rates(speed + kStep * a3, flow + kStep * q3, &a4, &q4);
        speed += kStep / 6 * (a1 + 2 * a2 + 2 * a3 + a4);
        flow += kStep / 6 * (q1 + 2 * q2 + 2 * q3 + q4);
        if (c.check_valve) flow = std::max(flow, 0.0);
        t += kStep;
      }
      worst = std::max(worst, std::fabs(trace.speed[k] - speed));
      if (c.check_valve) {
        EXPECT_GE(trace.flow[k], 0) << c.inertia;
      }
      ++k;
    }
    EXPECT_LE(worst, 0.02) << c.inertia << (c.check_valve ? ", check valve" : "");
    const double least = *std::min_element(trace.flow.begin(), trace.flow.end());
    if (c.check_valve) {
      EXPECT_EQ(least, 0) << c.inertia;
    } else {
      EXPECT_LT(least, -0.01) << c.inertia << ": the flow reverses through the pump";
    }
  }
}

// A start: the motor runs the pump up along its speed table from rest; the check valve opens
// once the pump's head at no flow exceeds the lift, and the line settles at the rated flow.
TEST(MocDevices, PumpStartsAlongItsSpeedTable) {
  const Liquid liquid = InviscidWater();
  PumpParameters parameters = TestPump(3, true, std::nullopt);
  parameters.speed.x = {1, 6};
  parameters.speed.y = {0, 1500};
  Network network = Line(liquid, {PlainPipe(200, 0.3)});
  auto pump = std::make_unique<Pump>(liquid, parameters);
  const Pump& view = *pump;
  network.nodes[0].element = std::move(pump);
  network.nodes[1].element = SupplyAtHead(liquid, 40);
  network.pipes[0].roughness = 0;
  Transient engine(std::move(network), {0.01, 10});
  LineState rest;
  rest.head.assign(static_cast<size_t>(engine.grid().section_count), 40);
  rest.flow.assign(rest.head.size(), 0);
  rest.node_head = {40, 40};
  PumpTrace trace(view);
  engine.Start(rest, &trace);
  engine.Run(60, &trace);
  // √(30/40) of the rated speed lifts 30 m at no flow (H = α²·40 m).
  const double opening_speed = std::sqrt(30.0 / 40);
  for (size_t k = 0; k < trace.time.size(); ++k) {
    const double t = trace.time[k];
    EXPECT_NEAR(trace.speed[k], std::clamp((t - 1) / 5, 0.0, 1.0), 1e-12) << t;
    if (trace.speed[k] < opening_speed - 1e-9) {
      EXPECT_EQ(trace.flow[k], 0) << t;
    }
  }
  EXPECT_NEAR(view.flow(), 0.1, 1e-3);
}

// Each kind refuses a parameter without meaning, naming the kind, the column and the value.
TEST(MocDevices, RefuseParametersWithoutMeaning) {
  const Liquid water = testing::Water();
  SurgeTankParameters tank;
  tank.area_m2 = 10;
  OneWayTankParameters one_way;
  one_way.area_m2 = 10;
  one_way.level_m = 40;
  AirVesselParameters vessel;
  vessel.gas_volume_m3 = 1;
  vessel.area_m2 = 1;
  vessel.level_m = 1;
  vessel.highest_level_m = 2;
  const CheckValveParameters check{0.3, 2, 0};
  ReliefValveParameters relief{700e3, 100e3, 200, 0, 0};
  AirValveParameters air{0.1, 0.01};
  const PumpParameters pump = TestPump(1, true, std::nullopt);
  auto with = [](auto parameters, auto change) {
    change(parameters);
    return parameters;
  };
  struct Case {
    std::function<void()> make;
    const char* message;
  };
  const Case cases[] = {
      {[&] { SurgeTank(with(tank, [](auto& p) { p.area_m2 = 0; })); },
       "surge tank: area_m2 must be greater than zero, not 0"},
      {[&] { SurgeTank(with(tank, [](auto& p) { p.throttle_loss = 3; })); },
       "surge tank: connection_diameter_m must be greater than zero, not 0"},
      {[&] {
         SurgeTank(with(tank, [](auto& p) {
           p.level_m = 30;
           p.overflow_m = 25;
         }));
       },
       "surge tank: level_m (30) must be below overflow_m (25)"},
      {[&] { OneWayTank(with(one_way, [](auto& p) { p.throttle_loss = -1; })); },
       "one-way surge tank: throttle_loss must not be negative, not -1"},
      {[&] { OneWayTank(with(one_way, [](auto& p) { p.bottom_m = 41; })); },
       "one-way surge tank: bottom_m (41) must be below level_m (40)"},
      {[&] { AirVessel(water, 0, with(vessel, [](auto& p) { p.gas_volume_m3 = -0.5; })); },
       "air vessel: gas_volume_m3 must be greater than zero, not -0.5"},
      {[&] { AirVessel(water, 0, with(vessel, [](auto& p) { p.polytropic = 2; })); },
       "air vessel: polytropic must lie between 1 and 1.66667, not 2"},
      {[&] { AirVessel(water, 0, with(vessel, [](auto& p) { p.highest_level_m = 0.5; })); },
       "air vessel: level_m (1) must be below highest_level_m (0.5)"},
      {[&] { AirVessel(water, 0, with(vessel, [](auto& p) { p.gas_pressure_pa = -2e5; })); },
       "air vessel: gas_pressure_kPa + atmosphere_kPa must be greater than zero, not -98.675"},
      {[&] { CheckValve(with(check, [](auto& p) { p.open_loss = 0; }), std::nullopt); },
       "check valve: open_loss must be greater than zero, not 0"},
      {[&] { CheckValve(with(check, [](auto& p) { p.closing_time_s = -1; }), std::nullopt); },
       "check valve: closing_time_s must not be negative, not -1"},
      {[&] { ReliefValve(water, 0, with(relief, [](auto& p) { p.kv = 0; })); },
       "relief valve: kv_m3_h must be greater than zero, not 0"},
      {[&] { ReliefValve(water, 0, with(relief, [](auto& p) { p.accumulation_pa = -5; })); },
       "relief valve: accumulation_kPa must be greater than zero, not -0.005"},
      {[&] { AirValve(water, 0, with(air, [](auto& p) { p.outflow_diameter_m = 0; })); },
       "air valve: outflow_diameter_m must be greater than zero, not 0"},
      {[&] { AirValve(water, 0, with(air, [](auto& p) { p.discharge_coefficient = 1.5; })); },
       "air valve: discharge_coefficient must lie between 0.001 and 1, not 1.5"},
      {[&] { Pump(water, with(pump, [](auto& p) {
                    p.curve = {{0, 0.2}, {40, 20}};
                  })); },
       "pump: curve needs three rows at least, not 2"},
      {[&] { Pump(water, with(pump, [](auto& p) { p.rated_flow_m3s = 0.2; })); },
       "pump: rated_flow_m3_s must lie between 1e-12 and 0.15, not 0.2"},
      {[&] { Pump(water, with(pump, [](auto& p) { p.inertia_kgm2 = 0; })); },
       "pump: inertia_kgm2 must be greater than zero, not 0"},
      {[&] { Pump(water, with(pump, [](auto& p) {
                    p.curve.y = {40, -1, -5};
                  })); },
       "pump: curve head at rated_flow_m3_s must be greater than zero, not -1"},
      {[&] { Pump(water, with(pump, [](auto& p) {
                    p.speed = {{0, 0}, {0, 1}};
                  })); },
       "pump speed: row 2 of the table: 0 does not rise"},
      {[] { ParseSuterCurves("# curves\ntheta,wh,wb\n", "own.csv"); },
       "own.csv, line 2: the header must be theta_deg,wh,wb"},
      {[] { ParseSuterCurves("theta_deg,wh,wb\n0,1,1\n360,1\n", "own.csv"); },
       "own.csv, line 3: three numbers are expected (theta_deg,wh,wb), not \"360,1\""},
      {[] { ParseSuterCurves("theta_deg,wh,wb\n0,1,1\n180,1,1\n", "own.csv"); },
       "own.csv: the angles must run from 0 to 360 degrees, not from 0 to 180"},
  };
  for (const Case& c : cases) {
    try {
      c.make();
      ADD_FAILURE() << c.message << ": accepted";
    } catch (const console::Error& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message));
    }
  }
  EXPECT_NO_THROW(SurgeTank{tank});
  EXPECT_NO_THROW((AirVessel{water, 0, vessel}));
}

}  // namespace
}  // namespace moc
