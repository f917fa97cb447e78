// The liquid at its vapour pressure: the floor, and vapour cavities against the liquid's balance
// and a laboratory's column separation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "console/error.h"
#include "moc/cavities.h"
#include "moc/envelope.h"
#include "moc/junction.h"
#include "moc/moc_fixture.h"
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
// two flows. A node's cavity changes by what its pipe ends take from it, counted at the step's
// end as its volume is.
class LiquidBalance final : public RunObserver {
 public:
  explicit LiquidBalance(const Transient& engine) : engine_(engine) {}

  void AtStart(const StepView& start) override {
    pipes_start_ = LiquidInPipes(start);
    nodes_start_ = Sum(engine_.node_cavity_volumes());
    flowed_into_pipes_ = flowed_from_node_cavities_ = 0;
    previous_inflow_ = InflowAtEnds(start);
    open_at_node_before_.assign(engine_.node_cavity_volumes().size(), false);
  }

  void AfterStep(const StepView& step) override {
    const double dt = engine_.grid().time_step;
    const double inflow = InflowAtEnds(step);
    flowed_into_pipes_ += dt / 2 * (previous_inflow_ + inflow);
    previous_inflow_ = inflow;
    for (size_t n = 0; n < engine_.node_cavity_volumes().size(); ++n) {
      if (engine_.node_cavity_volumes()[n] > 0 || open_at_node_before_[n]) {
        flowed_from_node_cavities_ -= dt * FlowIntoNode(step, n);
      }
    }
    for (size_t n = 0; n < open_at_node_before_.size(); ++n) {
      open_at_node_before_[n] = engine_.node_cavity_volumes()[n] > 0;
    }
    for (double v : engine_.section_cavity_volumes()) largest_ = std::max(largest_, v);
    for (double v : engine_.node_cavity_volumes()) largest_ = std::max(largest_, v);
    worst_pipes_ =
        std::max(worst_pipes_, std::fabs(LiquidInPipes(step) - pipes_start_ - flowed_into_pipes_));
    worst_nodes_ = std::max(worst_nodes_, std::fabs(Sum(engine_.node_cavity_volumes()) -
                                                    nodes_start_ - flowed_from_node_cavities_));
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
