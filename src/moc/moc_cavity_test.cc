// The liquid at its vapour pressure: the floor, and vapour cavities against the liquid's balance
// and a laboratory's column separation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "console/error.h"
#include "moc/cavities.h"
#include "moc/envelope.h"
#include "moc/junction.h"
#include "moc/moc_fixture.h"
#include "moc/pump.h"
#include "moc/steady_start.h"
#include "moc/transient.h"
#include "moc/valve.h"

namespace moc {
namespace {

using testing::Line;
using testing::PlainPipe;
using testing::ReservoirPipeValve;
using testing::SupplyAtHead;

// The laboratory apparatus of Bergant and Simpson: a copper pipe of 37.2 m and 22.1 mm, a wave
// speed of 1319 m/s, a tank at 32 m of absolute head, water at 0.3 m/s. Here heads are gauge:
// an atmosphere lower, and the vapour pressure of water at 20 °C an atmosphere below its own.
constexpr double kLabLength = 37.2, kLabBore = 0.0221, kLabWaveSpeed = 1319, kLabVelocity = 0.3;
constexpr double kAtmosphere = 101'325, kLabVapourPressure = 2'340 - kAtmosphere;  // Pa
constexpr double kLabTankHead = 32 - kAtmosphere / (1000 * kGravity);              // m, gauge

Liquid LabWater(double viscosity) {
  return {1000, 1000 * kLabWaveSpeed * kLabWaveSpeed, viscosity};
}

Network LabApparatus(double viscosity) {
  return ReservoirPipeValve(LabWater(viscosity), PlainPipe(kLabLength, kLabBore), kLabTankHead,
                            kLabVelocity);
}

PhysicsSettings Cavities(double vapour_pressure = kLumpedEngineFloor) {
  PhysicsSettings physics;
  physics.cavitation = CavitationModel::kVapourCavities;
  physics.vapour_pressure = vapour_pressure;
  return physics;
}

// The liquid's balance over a run without friction (whose terms in the characteristics are not
// a balance of volume). The liquid in the pipes, the storage of its compression ∫ g·A/a²·H dx on
// the grid less the sections' cavities, changes by what flows in at the pipes' ends, each flow
// counted over a step by the trapezoid rule as the characteristics count it; the volume in
// between the two time levels of a section that a cavity parts is Δt/2 of the difference of its
// two flows. A node's cavities (an element in line has one on either side) change by what its
// pipe ends take from them, counted at the step's end as their volumes are.
class LiquidBalance final : public RunObserver {
 public:
  explicit LiquidBalance(const Transient& engine) : engine_(engine) {}

  void AtStart(const StepView& start) override {
    pipes_start_ = LiquidInPipes(start);
    nodes_start_ = Sum(NodeCavities());
    flowed_into_pipes_ = flowed_from_node_cavities_ = 0;
    previous_inflow_ = InflowAtEnds(start);
    open_at_node_before_.assign(NodeCavities().size(), false);
  }

  void AfterStep(const StepView& step) override {
    const double dt = engine_.grid().time_step;
    const double inflow = InflowAtEnds(step);
    flowed_into_pipes_ += dt / 2 * (previous_inflow_ + inflow);
    previous_inflow_ = inflow;
    const std::vector<double> at_nodes = NodeCavities();
    for (size_t n = 0; n < at_nodes.size(); ++n) {
      if (at_nodes[n] > 0 || open_at_node_before_[n]) {
        flowed_from_node_cavities_ -= dt * FlowIntoNode(step, n);
      }
    }
    for (size_t n = 0; n < open_at_node_before_.size(); ++n) {
      open_at_node_before_[n] = at_nodes[n] > 0;
    }
    for (double v : engine_.section_cavity_volumes()) largest_ = std::max(largest_, v);
    for (double v : engine_.node_cavity_volumes()) largest_ = std::max(largest_, v);
    for (double v : engine_.downstream_cavity_volumes()) largest_ = std::max(largest_, v);
    worst_pipes_ =
        std::max(worst_pipes_, std::fabs(LiquidInPipes(step) - pipes_start_ - flowed_into_pipes_));
    worst_nodes_ = std::max(worst_nodes_,
                            std::fabs(Sum(at_nodes) - nodes_start_ - flowed_from_node_cavities_));
  }

  double largest_cavity() const { return largest_; }
  double worst_pipes() const { return worst_pipes_; }
  double worst_nodes() const { return worst_nodes_; }

 private:
  static double Sum(std::span<const double> values) {
    double sum = 0;
    for (double v : values) sum += v;
    return sum;
  }

  // Per node, both sides' cavities: what the node's ends take from it goes to either.
  std::vector<double> NodeCavities() const {
    std::vector<double> volumes(engine_.node_cavity_volumes().begin(),
                                engine_.node_cavity_volumes().end());
    for (size_t n = 0; n < volumes.size(); ++n)
      volumes[n] += engine_.downstream_cavity_volumes()[n];
    return volumes;
  }

  double LiquidInPipes(const StepView& view) const {
    const Grid& grid = engine_.grid();
    double liquid = 0;
    for (size_t p = 0; p < grid.pipes.size(); ++p) {
      const PipeGrid& cut = grid.pipes[p];
      const double storage_per_head = grid.time_step * kGravity *
                                      CircleArea(engine_.network().pipes[p].diameter) /
                                      cut.adjusted_wave_speed;
      const int64_t first = cut.first_section, last = first + cut.reaches;
      double heads = (view.head[first] + view.head[last]) / 2;
      for (int64_t s = first + 1; s < last; ++s) {
        heads += view.head[s];
        liquid -= engine_.section_cavity_volumes()[s] -
                  grid.time_step / 2 * (view.flow[s] - engine_.upstream_flows()[s]);
      }
      liquid += storage_per_head * heads;
    }
    return liquid;
  }

  // Into the pipes at their inlets, less what leaves at their outlets.
  double InflowAtEnds(const StepView& view) const {
    double inflow = 0;
    for (const PipeGrid& cut : engine_.grid().pipes) {
      inflow += view.flow[cut.first_section] - view.flow[cut.first_section + cut.reaches];
    }
    return inflow;
  }

  double FlowIntoNode(const StepView& view, size_t node) const {
    double flow = 0;
    for (size_t p = 0; p < engine_.network().pipes.size(); ++p) {
      const Pipe& pipe = engine_.network().pipes[p];
      const PipeGrid& cut = engine_.grid().pipes[p];
      if (pipe.to_node == static_cast<int>(node))
        flow += view.flow[cut.first_section + cut.reaches];
      if (pipe.from_node == static_cast<int>(node)) flow -= view.flow[cut.first_section];
    }
    return flow;
  }

  const Transient& engine_;
  double pipes_start_ = 0, nodes_start_ = 0;
  double flowed_into_pipes_ = 0, flowed_from_node_cavities_ = 0, previous_inflow_ = 0;
  std::vector<bool> open_at_node_before_;
  double largest_ = 0, worst_pipes_ = 0, worst_nodes_ = 0;
};

// Lines whose cavities open, grow and collapse many times at nodes (a shut end valve, a junction
// on a hill, a shut valve in line) and at sections; none of those nodes discharges anything
// from the line.
TEST(MocCavity, VapourCavitiesKeepTheLiquidsBalance) {
  struct Case {
    const char* what;
    Network network;
    double vapour_pressure;
    double end;  // s
  };
  std::vector<Case> cases;
  cases.push_back({"the lab apparatus", LabApparatus(0), kLabVapourPressure, 1});
  {
    const Liquid water = testing::InviscidWater();
    Network hill = Line(water, {PlainPipe(500, 0.3), PlainPipe(500, 0.3)});
    hill.nodes[0].element = SupplyAtHead(water, 50);
    hill.nodes[1].elevation = 45;
    hill.nodes[1].element = std::make_unique<Junction>();
    ValveOpening shut;
    shut.start = 1e-9;
    hill.nodes[2].element = testing::EndValve(0.3, 1, 50, std::move(shut));
    cases.push_back({"a junction on a hill", std::move(hill), kLumpedEngineFloor, 6});
  }
  {
    const Liquid water = testing::InviscidWater();
    Network in_line = Line(water, {PlainPipe(300, 0.3), PlainPipe(300, 0.25)});
    in_line.nodes[0].element = SupplyAtHead(water, 60);
    ValveCharacteristic characteristic;
    characteristic.diameter = 0.3;
    characteristic.open_loss = 2 * kGravity * 40;  // 1 m/s at the 40 m between the reservoirs
    ValveOpening shut;
    shut.start = 1e-9;
    in_line.nodes[1].element = std::make_unique<Valve>(shut, characteristic, std::nullopt);
    in_line.nodes[2].element = SupplyAtHead(water, 20);
    cases.push_back({"a valve in line", std::move(in_line), kLumpedEngineFloor, 4});
  }
  for (Case& c : cases) {
    Transient engine(std::move(c.network), {0.01, 40}, Cavities(c.vapour_pressure));
    LiquidBalance balance(engine);
    StartFromSteadyFlow(engine, &balance);
    engine.Run(c.end, &balance);
    int section_cavities = 0, node_cavities = 0, collapses = 0;
    for (const Cavity& cavity : engine.cavity_log().cavities()) {
      (cavity.node >= 0 ? node_cavities : section_cavities) += 1;
      collapses += cavity.collapsed.has_value();
    }
    EXPECT_GT(section_cavities, 0) << c.what;
    EXPECT_GT(node_cavities, 0) << c.what;
    EXPECT_GT(collapses, 1) << c.what;
    ASSERT_GT(balance.largest_cavity(), 0) << c.what;
    EXPECT_LE(balance.worst_pipes(), 1e-6 * balance.largest_cavity()) << c.what;
    EXPECT_LE(balance.worst_nodes(), 1e-6 * balance.largest_cavity()) << c.what;
  }
}

// The valve of the lab apparatus shut at once: the head there rises by Joukowsky's a·v₀/g, the
// wave returns from the tank as a fall to the vapour pressure, and a cavity opens at the valve
// after 2L/a. When the liquid column comes back, the cavity's collapse and the cavities it meets
// along the pipe send the valve's head above Joukowsky's, the short pulse that the laboratory
// measured and that a floor misses.
TEST(MocCavity, ColumnSeparationAtAValveCollapsesAboveJoukowsky) {
  const double round_trip = 2 * kLabLength / kLabWaveSpeed;
  for (int reaches : {16, 32, 64}) {
    Transient engine(LabApparatus(1e-6), {0.01, reaches}, Cavities(kLabVapourPressure));
    const double flow = StartFromSteadyFlow(engine);
    const double joukowsky =
        engine.node_heads()[1] + kLabWaveSpeed * (flow / CircleArea(kLabBore)) / kGravity;
    engine.Run(0.5);
    const std::span<const Cavity> cavities = engine.cavity_log().cavities();
    const auto at_valve = std::find_if(cavities.begin(), cavities.end(),
                                       [](const Cavity& cavity) { return cavity.node == 1; });
    ASSERT_NE(at_valve, cavities.end()) << reaches;
    EXPECT_NEAR(at_valve->opened, round_trip, 2 * engine.grid().time_step) << reaches;
    EXPECT_DOUBLE_EQ(at_valve->chainage, kLabLength);
    ASSERT_TRUE(at_valve->collapsed) << reaches;
    EXPECT_GT(*at_valve->collapsed, 2 * round_trip) << reaches;
    EXPECT_GT(at_valve->head_after_collapse, 1.2 * joukowsky) << reaches;
    EXPECT_DOUBLE_EQ(at_valve->pressure_after_collapse,
                     1000 * kGravity * at_valve->head_after_collapse);
    EXPECT_GE(engine.cavity_log().Largest()->most_volume, at_valve->most_volume);
  }
}

// Several observers of one run, and a look at each step after them.
class Observers final : public RunObserver {
 public:
  explicit Observers(std::vector<RunObserver*> observers,
                     std::function<void(const StepView&)> each_step = {})
      : observers_(std::move(observers)), each_step_(std::move(each_step)) {}
  void AtStart(const StepView& start) override {
    for (RunObserver* observer : observers_) observer->AtStart(start);
  }
  void AfterStep(const StepView& step) override {
    for (RunObserver* observer : observers_) observer->AfterStep(step);
    if (each_step_) each_step_(step);
  }

 private:
  std::vector<RunObserver*> observers_;
  std::function<void(const StepView&)> each_step_;
};

// The lowest head of the run at any section or node, less its vapour head: 0 where one reached it.
double LowestAboveVapour(const Transient& engine, const Envelope& envelope) {
  const double vapour = engine.physics().vapour_pressure / engine.network().liquid.SpecificWeight();
  double lowest = INFINITY;
  for (size_t s = 0; s < envelope.sections().size(); ++s) {
    lowest = std::min(lowest, envelope.sections()[s].lowest - engine.section_elevations()[s]);
  }
  for (size_t n = 0; n < envelope.nodes().size(); ++n) {
    lowest = std::min(lowest, envelope.nodes()[n].lowest - engine.network().nodes[n].elevation);
  }
  return lowest - vapour;
}

// A valve in line between two reservoirs shuts in 20 ms, a sixth of a pipe's wave time: the
// column behind it runs on towards the lower reservoir and a cavity opens on its downstream
// side, held at the vapour pressure while the upstream side stands a Joukowsky rise above
// it; the column comes back and the cavity collapses with a rise above the lower reservoir's
// head of the order of a·v₀/g. The liquid's balance holds with the cavity on either side.
TEST(MocCavity, AValveInLineClosingFastHoldsACavityOnItsDownstreamSide) {
  const Liquid water = testing::InviscidWater();
  constexpr double kUpper = 60, kLower = 20, kLength = 300;  // m
  Network line = Line(water, {PlainPipe(kLength, 0.3), PlainPipe(kLength, 0.3)});
  line.nodes[0].element = SupplyAtHead(water, kUpper);
  ValveCharacteristic characteristic;
  characteristic.diameter = 0.3;
  characteristic.open_loss = 2 * kGravity * (kUpper - kLower);  // 1 m/s when open
  ValveOpening closing;
  closing.start = 0.01;
  closing.stroke = 0.02;
  line.nodes[1].element = std::make_unique<Valve>(closing, characteristic, std::nullopt);
  line.nodes[2].element = SupplyAtHead(water, kLower);
  Transient engine(std::move(line), {0.01, 40}, Cavities());
  LiquidBalance balance(engine);
  Envelope envelope(engine);
  Observers both({&balance, &envelope});
  const double flow = StartFromSteadyFlow(engine, &both);
  const double joukowsky =
      engine.grid().pipes[0].adjusted_wave_speed * (flow / CircleArea(0.3)) / kGravity;
  engine.Run(3, &both);

  // The valve's first cavity is its downstream side's: the upstream side rises first.
  const std::span<const Cavity> cavities = engine.cavity_log().cavities();
  const auto downstream = std::find_if(cavities.begin(), cavities.end(),
                                       [](const Cavity& cavity) { return cavity.node == 1; });
  ASSERT_NE(downstream, cavities.end());
  EXPECT_EQ(downstream->side, 1);
  EXPECT_DOUBLE_EQ(downstream->chainage, kLength);
  EXPECT_LT(downstream->opened, closing.start + closing.stroke + 2 * engine.grid().time_step);
  ASSERT_TRUE(downstream->collapsed);
  EXPECT_GT(downstream->head_after_collapse, kLower + 0.9 * joukowsky);
  EXPECT_GT(envelope.nodes()[1].highest, kUpper + 0.9 * joukowsky);
  EXPECT_GE(LowestAboveVapour(engine, envelope), -1e-9);
  ASSERT_GT(balance.largest_cavity(), 0);
  EXPECT_LE(balance.worst_pipes(), 1e-6 * balance.largest_cavity());
  EXPECT_LE(balance.worst_nodes(), 1e-6 * balance.largest_cavity());
}

// A pump in line lifts 0.1 m³/s 30 m from a reservoir at the end of a long suction pipe into a
// short delivery pipe, and trips. Its suction column runs on against the slowing pump and
// rises; the check valve shuts as the delivery's flow reverses, and the suction pipe, shut at
// the pump, swings back below the vapour pressure: its side of the pump holds a cavity, while
// the delivery side stands near the upper reservoir's head, until the column returns and the
// cavity collapses. (The discharge side cannot fall so far: the suction reservoir feeds it
// through the slowing pump.) No head falls below the vapour's, and the liquid's balance holds.
TEST(MocCavity, APumpTripHoldsACavityOnItsSuctionSide) {
  const Liquid water = testing::InviscidWater();
  constexpr double kSuction = 10, kLift = 30, kSuctionLength = 1000;  // m
  PumpParameters parameters;
  parameters.curve = {{0, 0.1, 0.15}, {40, 30, 20}};
  parameters.rated_flow_m3s = 0.1;
  parameters.rated_speed_rpm = 1500;
  parameters.inertia_kgm2 = 0.5;
  parameters.trip_s = 0.05;
  Network line = Line(water, {PlainPipe(kSuctionLength, 0.3), PlainPipe(100, 0.3)});
  line.nodes[0].element = SupplyAtHead(water, kSuction);
  auto made = std::make_unique<Pump>(water, parameters);
  const Pump& pump = *made;
  line.nodes[1].element = std::move(made);
  line.nodes[2].element = SupplyAtHead(water, kSuction + kLift);
  Transient engine(std::move(line), {0.01, 40}, Cavities());
  LiquidBalance balance(engine);
  Envelope envelope(engine);
  const double vapour = kLumpedEngineFloor / water.SpecificWeight();
  double least_apart = INFINITY;  // the delivery side's head above the suction side's cavity
  Observers all({&balance, &envelope}, [&](const StepView& view) {
    if (engine.node_cavity_volumes()[1] > 0) {
      EXPECT_EQ(view.node_head[1], vapour);
      least_apart = std::min(least_apart, view.head[engine.grid().pipes[1].first_section] - vapour);
    }
  });
  EXPECT_NEAR(StartFromSteadyFlow(engine, &all), 0.1, 1e-9);
  engine.Run(12, &all);

  const std::span<const Cavity> cavities = engine.cavity_log().cavities();
  const auto at_pump = std::find_if(cavities.begin(), cavities.end(),
                                    [](const Cavity& cavity) { return cavity.node == 1; });
  ASSERT_NE(at_pump, cavities.end());
  EXPECT_EQ(at_pump->side, 0);
  EXPECT_EQ(pump.flow(), 0) << "the check valve is shut";
  EXPECT_DOUBLE_EQ(at_pump->chainage, kSuctionLength);
  EXPECT_GT(least_apart, kLift);
  ASSERT_TRUE(at_pump->collapsed);
  EXPECT_GT(at_pump->head_after_collapse, kSuction);
  EXPECT_GE(LowestAboveVapour(engine, envelope), -1e-9);
  ASSERT_GT(balance.largest_cavity(), 0);
  EXPECT_LE(balance.worst_pipes(), 1e-6 * balance.largest_cavity());
  EXPECT_LE(balance.worst_nodes(), 1e-6 * balance.largest_cavity());
}

TEST(MocCavity, RefusesAVapourPressureWithoutMeaning) {
  for (double pressure : {NAN, INFINITY, -INFINITY}) {
    PhysicsSettings physics;
    physics.vapour_pressure = pressure;
    try {
      Transient engine(LabApparatus(1e-6), {}, physics);
      ADD_FAILURE() << pressure << " accepted";
    } catch (const console::Error& error) {
      EXPECT_NE(std::string(error.what()).find("the vapour pressure must be a finite number"),
                std::string::npos)
          << pressure;
    }
  }
}

// Without cavities the floor holds: no section or node falls below the vapour pressure, the lab
// apparatus's valve and the hill's junction reach it, and no cavity is logged.
TEST(MocCavity, TheFloorHoldsWithoutCavities) {
  struct Case {
    const char* what;
    Network network;
    size_t node_at_floor;
  };
  std::vector<Case> cases;
  cases.push_back({"the lab apparatus", LabApparatus(1e-6), 1});
  {
    const Liquid water = testing::Water();
    Network hill = Line(water, {PlainPipe(500, 0.3, 1e-4), PlainPipe(500, 0.3, 1e-4)});
    hill.nodes[0].element = SupplyAtHead(water, 50);
    hill.nodes[1].elevation = 45;
    hill.nodes[1].element = std::make_unique<Junction>();
    ValveOpening shut;
    shut.start = 1e-9;
    hill.nodes[2].element = testing::EndValve(0.3, 1, 50, std::move(shut));
    cases.push_back({"a junction on a hill", std::move(hill), 1});
  }
  for (Case& c : cases) {
    Transient engine(std::move(c.network), {0.01, 40});
    Envelope envelope(engine);
    StartFromSteadyFlow(engine, &envelope);
    engine.Run(3, &envelope);
    double lowest = INFINITY;
    for (size_t s = 0; s < envelope.sections().size(); ++s) {
      lowest = std::min(lowest, envelope.LowestPressure(s));
    }
    const double at_node = kGravity * 1000 *
                           (envelope.nodes()[c.node_at_floor].lowest -
                            engine.network().nodes[c.node_at_floor].elevation);
    EXPECT_NEAR(lowest, kLumpedEngineFloor, 1e-6) << c.what;
    EXPECT_NEAR(at_node, kLumpedEngineFloor, 1e-6) << c.what;
    EXPECT_TRUE(engine.cavity_log().cavities().empty()) << c.what;
  }
}

}  // namespace
}  // namespace moc
