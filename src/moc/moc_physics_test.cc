// The engine against physics: closed-form results of water hammer, an independent balance of
// the steady losses, and the convergence of its grid.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>

#include "console/error.h"
#include "moc/dead_end.h"
#include "moc/envelope.h"
#include "moc/junction.h"
#include "moc/moc_fixture.h"
#include "moc/steady_start.h"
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

// The head at one node over a run.
class NodeTrace final : public RunObserver {
 public:
  explicit NodeTrace(size_t node) : node_(node) {}
  void AtStart(const StepView& start) override { Take(start); }
  void AfterStep(const StepView& step) override { Take(step); }
  std::vector<double> time, head;

  // The times at which the head rises through `level`, each between two steps.
  std::vector<double> RisesThrough(double level) const {
    std::vector<double> rises;
    for (size_t k = 1; k < head.size(); ++k) {
      if (head[k - 1] < level && head[k] >= level) {
        rises.push_back(time[k - 1] +
                        (time[k] - time[k - 1]) * (level - head[k - 1]) / (head[k] - head[k - 1]));
      }
    }
    return rises;
  }
  double At(double t) const {
    const size_t k =
        static_cast<size_t>(std::lower_bound(time.begin(), time.end(), t) - time.begin());
    return head[std::min(k, head.size() - 1)];
  }

 private:
  void Take(const StepView& view) {
    time.push_back(view.time);
    head.push_back(view.node_head[node_]);
  }
  size_t node_;
};

// Both observers at once.
class Both final : public RunObserver {
 public:
  Both(RunObserver& a, RunObserver& b) : a_(a), b_(b) {}
  void AtStart(const StepView& v) override { a_.AtStart(v), b_.AtStart(v); }
  void AfterStep(const StepView& v) override { a_.AfterStep(v), b_.AfterStep(v); }

 private:
  RunObserver &a_, &b_;
};

ValveOpening InstantClosure(double at) {
  ValveOpening opening;
  opening.start = at;
  return opening;
}

ValveOpening Stroke(double start, double stroke, double shape = 1) {
  ValveOpening opening;
  opening.start = start;
  opening.stroke = stroke;
  opening.shape = shape;
  return opening;
}

// A frictionless line from a reservoir at 200 m to a valve that passes 1 m/s, shut at once: the
// valve's head rises by Joukowsky's a·Δv/g, holds for 2L/a, falls as far below, and repeats
// every 4L/a; no section ever goes higher. The reservoir is high enough for the fall to stay
// above the vapour pressure.
TEST(MocPhysics, InstantClosureOfAFrictionlessLine) {
  struct Case {
    const char* what;
    std::vector<Pipe> pipes;
    double bulk_modulus;
    GridSettings grid;
  };
  Pipe steel = PlainPipe(600, 0.4);
  steel.wall_thickness = 0.01;
  steel.pipe_modulus = 207e9;
  const Case cases[] = {
      {"one pipe", {PlainPipe(1000, 0.5)}, 2.1e9, {0.01, 200}},
      {"pipes of awkward lengths",
       {PlainPipe(313.7, 0.3), PlainPipe(1000, 0.3), PlainPipe(77.3, 0.3)},
       2.1e9,
       {0.002, 40}},
      {"an elastic wall", {steel, steel}, 2.19e9, {0.01, 100}},
  };
  constexpr double kHead = 200, kVelocity = 1, kClosing = 0.05;
  for (const Case& c : cases) {
    const Liquid liquid = InviscidWater(c.bulk_modulus);
    Network network = Line(liquid, c.pipes);
    const double diameter = c.pipes.back().diameter;
    network.nodes.front().element = SupplyAtHead(liquid, kHead);
    for (size_t n = 1; n + 1 < network.nodes.size(); ++n) {
      network.nodes[n].element = std::make_unique<Junction>();
    }
    network.nodes.back().element = EndValve(diameter, kVelocity, kHead, InstantClosure(kClosing));
    Transient engine(std::move(network), c.grid);
    double length = 0, travel = 0;
    for (const Pipe& pipe : c.pipes) {
      length += pipe.length;
      travel += pipe.length / WaveSpeed(liquid, pipe);
    }
    const double a = length / travel;
    const size_t valve = c.pipes.size();
    NodeTrace trace(valve);
    Envelope envelope(engine);
    Both both(trace, envelope);
    const double flow = StartFromSteadyFlow(engine, &both);
    EXPECT_NEAR(flow, kVelocity * CircleArea(diameter), 1e-9 * flow) << c.what;
    engine.Run(kClosing + 3 * 4 * travel, &both);

    const double jump = a * kVelocity / kGravity;
    EXPECT_NEAR(trace.At(kClosing + travel) - kHead, jump, 0.005 * jump) << c.what;
    const std::vector<double> rises = trace.RisesThrough(kHead + jump / 2);
    ASSERT_GE(rises.size(), 3u) << c.what;
    EXPECT_NEAR(rises[0], kClosing, 2 * engine.grid().time_step) << c.what;
    EXPECT_NEAR(rises[1] - rises[0], 4 * travel, 0.005 * 4 * travel) << c.what;
    EXPECT_NEAR(rises[2] - rises[1], 4 * travel, 0.005 * 4 * travel) << c.what;
    for (const Extremes& section : envelope.sections()) {
      EXPECT_LE(section.highest - kHead, 1.01 * jump) << c.what;
    }
  }
}

// The junction's transmission: a step of head in pipe 1 goes on into the branches as
// 2(A₁/a₁) / Σ Aᵢ/aᵢ of itself, before any reflection returns.
TEST(MocPhysics, StepThroughAJunctionOfBranches) {
  struct Case {
    const char* what;
    std::vector<Pipe> pipes;  // pipe 1 from the supply to the junction, the others from it
  };
  Pipe plastic = PlainPipe(300, 0.25);
  plastic.wall_thickness = 0.015;
  plastic.pipe_modulus = 3e9;
  const Case cases[] = {
      {"series, two bores", {PlainPipe(500, 0.3), PlainPipe(400, 0.2)}},
      {"three alike", {PlainPipe(500, 0.3), PlainPipe(400, 0.3), PlainPipe(450, 0.3)}},
      {"bores", {PlainPipe(500, 0.4), PlainPipe(400, 0.2), PlainPipe(450, 0.3)}},
      {"walls", {PlainPipe(500, 0.3), plastic, PlainPipe(450, 0.5)}},
      {"four pipes", {PlainPipe(500, 0.3), PlainPipe(400, 0.2), PlainPipe(350, 0.25), plastic}},
  };
  constexpr double kHead = 50, kStep = 10;
  for (const Case& c : cases) {
    const Liquid liquid = InviscidWater();
    Network network;
    network.liquid = liquid;
    network.pipes = c.pipes;
    network.nodes.resize(c.pipes.size() + 1);
    network.pipes[0].from_node = 0;
    network.pipes[0].to_node = 1;
    for (size_t k = 1; k < c.pipes.size(); ++k) {
      network.pipes[k].from_node = 1;
      network.pipes[k].to_node = static_cast<int>(k) + 1;
      network.nodes[k + 1].element = std::make_unique<DeadEnd>();
    }
    PressureHistory step;
    step.final_pressure = (kHead + kStep) * liquid.SpecificWeight();
    network.nodes[0].element = std::make_unique<Supply>(liquid, 0, step);
    network.nodes[1].element = std::make_unique<Junction>();
    Transient engine(std::move(network), {0.001, 20});

    double admittance = 0, first_return = INFINITY;
    for (const Pipe& pipe : c.pipes) {
      const double a = WaveSpeed(liquid, pipe);
      admittance += CircleArea(pipe.diameter) / a;
      first_return = std::min(first_return, 2 * pipe.length / a);
    }
    const double arrival = c.pipes[0].length / WaveSpeed(liquid, c.pipes[0]);
    const double expected =
        kStep * 2 * (CircleArea(c.pipes[0].diameter) / WaveSpeed(liquid, c.pipes[0])) / admittance;
    NodeTrace trace(1);
    engine.StartAtRest(kHead, &trace);
    engine.Run(arrival + first_return, &trace);
    EXPECT_NEAR(trace.At(arrival - 0.1 * first_return), kHead, 1e-9) << c.what;
    EXPECT_NEAR(trace.At(arrival + 0.5 * first_return) - kHead, expected, 0.005 * expected)
        << c.what;
  }
}

// A valve in line between two pipes, shut at once: the head in front of it rises and the head
// behind it falls, each by Joukowsky's a·Δv/g of its own pipe (and stays above the vapour's).
TEST(MocPhysics, InstantClosureOfAValveInLine) {
  const Liquid liquid = InviscidWater();
  constexpr double kUpstream = 300, kDownstream = 240, kVelocity = 1.2, kClosing = 0.02;
  for (double downstream_bore : {0.3, 0.4}) {
    Network network = Line(liquid, {PlainPipe(800, 0.3), PlainPipe(500, downstream_bore)});
    network.nodes[0].element = SupplyAtHead(liquid, kUpstream);
    ValveCharacteristic characteristic;
    characteristic.diameter = 0.3;
    characteristic.open_loss =
        2 * kGravity * (kUpstream - kDownstream) / (kVelocity * kVelocity);  // the whole drive
    network.nodes[1].element =
        std::make_unique<Valve>(InstantClosure(kClosing), characteristic, std::nullopt);
    network.nodes[2].element = SupplyAtHead(liquid, kDownstream);
    Transient engine(std::move(network), {0.001, 50});
    NodeTrace in_front(1);
    const double q = StartFromSteadyFlow(engine, &in_front);
    EXPECT_NEAR(q, kVelocity * CircleArea(0.3), 1e-9 * q);
    const int64_t behind = engine.grid().pipes[1].first_section;
    EXPECT_NEAR(engine.heads()[behind], kDownstream, 1e-9);
    const double a = WaveSpeed(liquid, engine.network().pipes[0]);
    const double travel = 500 / a;  // the shorter pipe's
    engine.Run(kClosing + travel, &in_front);
    EXPECT_NEAR(in_front.At(kClosing + travel / 2) - kUpstream, a * kVelocity / kGravity,
                0.005 * a * kVelocity / kGravity);
    const double behind_velocity = q / CircleArea(downstream_bore);
    EXPECT_NEAR(kDownstream - engine.heads()[behind], a * behind_velocity / kGravity,
                0.005 * a * behind_velocity / kGravity)
        << downstream_bore;
  }
}

// A valve's three forms of characteristic against their definitions: ζ·v²/2g at its bore, and
// Kv, the m³/h that pass at a loss of 1 bar of water.
TEST(MocPhysics, ValveCharacteristicsPassWhatTheyDefine) {
  using Form = ValveCharacteristic::Form;
  struct Case {
    const char* what;
    Form form;
    Table table;
    double opening;
    double head;      // m across the valve
    double expected;  // m³/s
  };
  const double bore = 0.2, zeta = 4.0;
  const double zeta_flow = CircleArea(bore) * std::sqrt(2 * kGravity * 10 / zeta);
  const double bar = 1e5 / (1000 * kGravity);  // m of water
  const Case cases[] = {
      {"open loss, open", Form::kOpenLoss, {}, 1, 10, zeta_flow},
      {"open loss, half", Form::kOpenLoss, {}, 0.5, 10, zeta_flow / 2},
      {"loss table, at a row", Form::kLossTable, {{0.2, 1}, {400, zeta}}, 1, 10, zeta_flow},
      {"Kv at a row", Form::kKvTable, {{0.5, 1}, {60, 180}}, 1, bar, 0.05},
      {"Kv between rows", Form::kKvTable, {{0.5, 1}, {60, 180}}, 0.75, 4 * bar, 240.0 / 3600},
      {"Kv below the first row", Form::kKvTable, {{0.5, 1}, {60, 180}}, 0.25, bar, 30.0 / 3600},
      {"shut", Form::kKvTable, {{0.5, 1}, {60, 180}}, 0, bar, 0},
  };
  for (const Case& c : cases) {
    const Liquid liquid = InviscidWater();
    Network network = Line(liquid, {PlainPipe(10, 1.0)});  // no loss of its own
    network.nodes[0].element = SupplyAtHead(liquid, c.head);
    ValveCharacteristic characteristic;
    characteristic.form = c.form;
    characteristic.diameter = bore;
    characteristic.open_loss = zeta;
    characteristic.table = c.table;
    ValveOpening opening;
    opening.table = {{0, 1}, {c.opening, c.opening}};
    network.nodes[1].element = std::make_unique<Valve>(opening, characteristic, 0.0);
    Transient engine(std::move(network));
    EXPECT_NEAR(SolveSteadyLine(engine).flow, c.expected, 1e-6 * c.expected + 1e-12) << c.what;
  }
}

TEST(MocSteadyStart, RefusesWithTheReason) {
  struct Case {
    const char* what;
    void (*build)(Network&);
    const char* reason;
  };
  const Case cases[] = {
      {"no line",
       [](Network& n) {
         n.pipes[1].from_node = 2, n.pipes[1].to_node = 1;
         n.nodes[1].element = std::make_unique<Junction>();
       },
       "pipe 2 runs from node 3 to node 2"},
      {"no held head",
       [](Network& n) {
         n.nodes[0].element = std::make_unique<DeadEnd>();
         n.nodes[2].element = std::make_unique<Junction>();
       },
       "neither end"},
      {"one held head", [](Network& n) { n.nodes[2].element = std::make_unique<Junction>(); },
       "only the upstream end"},
      {"a head inside", [](Network& n) { n.nodes[1].element = SupplyAtHead(n.liquid, 5); },
       "node 2 inside the line"},
      {"no loss to balance",
       [](Network& n) {
         n.liquid.kinematic_viscosity = 0;
         n.nodes[2].element = SupplyAtHead(n.liquid, 0);
       },
       "no flow up to 1000 m³/s"},
      // Laminar below, Blasius above: the smooth pipe's loss jumps at Re = 2320, and the head
      // of a flow just at that Reynolds number has no balance.
      {"a jump of the law",
       [](Network& n) {
         const double q = 2320 * n.liquid.kinematic_viscosity * CircleArea(0.1) / 0.1;
         const double v = q / CircleArea(0.1);
         const double laminar = 64 / 2320.0 * 200 / 0.1 * v * v / (2 * kGravity);
         n.nodes[2].element = SupplyAtHead(n.liquid, 10 - laminar * 1.02);
       },
       "jumps across zero"},
  };
  for (const Case& c : cases) {
    Network network = Line(testing::Water(1e-4), {PlainPipe(100, 0.1), PlainPipe(100, 0.1)});
    network.nodes[0].element = SupplyAtHead(network.liquid, 10);
    network.nodes[1].element = std::make_unique<Junction>();
    network.nodes[2].element = std::make_unique<DeadEnd>();
    c.build(network);
    Transient engine(std::move(network));
    try {
      SolveSteadyLine(engine);
      ADD_FAILURE() << c.what << ": a steady flow";
    } catch (const console::Error& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.reason)) << c.what;
    }
  }
}

// A dead end or a shut valve stops the flow: the line stands at its supplies' heads, on each side
// of a shut valve its own.
TEST(MocSteadyStart, ABlockedLineStandsAtItsHeads) {
  struct Case {
    const char* what;
    bool valve_in_line;  // else the line's end is closed
    bool dead_end;
  };
  const Case cases[] = {{"dead end", false, true},
                        {"shut end valve", false, false},
                        {"shut valve in line", true, false}};
  const Liquid liquid = testing::Water();
  ValveCharacteristic characteristic;
  characteristic.diameter = 0.1;
  characteristic.open_loss = 1;
  ValveOpening shut;
  shut.table = {{0, 1}, {0, 0}};
  for (const Case& c : cases) {
    Network network = Line(liquid, {PlainPipe(100, 0.1), PlainPipe(100, 0.1)});
    network.nodes[0].element = SupplyAtHead(liquid, 10);
    network.nodes[1].element =
        c.valve_in_line
            ? std::unique_ptr<Element>(std::make_unique<Valve>(shut, characteristic, std::nullopt))
            : std::make_unique<Junction>();
    if (c.valve_in_line) {
      network.nodes[2].element = SupplyAtHead(liquid, 4);
    } else if (c.dead_end) {
      network.nodes[2].element = std::make_unique<DeadEnd>();
    } else {
      network.nodes[2].element = std::make_unique<Valve>(shut, characteristic, 0.0);
    }
    Transient engine(std::move(network));
    const double q = StartFromSteadyFlow(engine);
    EXPECT_EQ(q, 0) << c.what;
    engine.Run(1);
    const int64_t behind = engine.grid().pipes[1].first_section;
    for (int64_t s = 0; s < engine.grid().section_count; ++s) {
      EXPECT_NEAR(engine.heads()[s], c.valve_in_line && s >= behind ? 4 : 10, 1e-9) << c.what;
      EXPECT_NEAR(engine.flows()[s], 0, 1e-12) << c.what;
    }
  }
}

// A supply table of the rise law's points and an opening table of a linear stroke's give the
// run of the laws themselves.
TEST(MocPhysics, TablesOfTheLawsPointsGiveTheLawsRun) {
  struct Case {
    const char* what;
    bool supply_table, opening_table;
  };
  const Case cases[] = {
      {"laws", false, false}, {"supply table", true, false}, {"opening table", false, true}};
  const Liquid liquid = testing::Water();
  const double gamma = liquid.SpecificWeight();
  std::vector<double> valve_heads[3];
  for (size_t k = 0; k < 3; ++k) {
    Network network = Line(liquid, {PlainPipe(700, 0.3, 1e-4)});
    PressureHistory supply;
    supply.start_pressure = 20 * gamma;
    supply.final_pressure = 60 * gamma;
    supply.rise_time = 1.5;
    if (cases[k].supply_table) supply.table = {{0, 1.5}, {20 * gamma, 60 * gamma}};
    network.nodes[0].element = std::make_unique<Supply>(liquid, 0, supply);
    ValveOpening opening = Stroke(0.5, 1.2);
    if (cases[k].opening_table) opening.table = {{0.5, 1.7}, {1, 0}};
    network.nodes[1].element = EndValve(0.3, 1, 20, opening);
    Transient engine(std::move(network), {0.01, 20});
    NodeTrace trace(1);
    StartFromSteadyFlow(engine, &trace);
    engine.Run(4, &trace);
    valve_heads[k] = trace.head;
  }
  for (size_t k = 1; k < 3; ++k) {
    ASSERT_EQ(valve_heads[k].size(), valve_heads[0].size());
    for (size_t s = 0; s < valve_heads[0].size(); ++s) {
      ASSERT_NEAR(valve_heads[k][s], valve_heads[0][s], 1e-9 * (1 + std::fabs(valve_heads[0][s])))
          << cases[k].what << " at step " << s;
    }
  }
  EXPECT_GT(*std::max_element(valve_heads[0].begin(), valve_heads[0].end()), 60 + 10);
}

// An independent balance of a steady line, from the laws as they are stated (laminar, Blasius,
// Altshul; a fitting's ζ + 150/Re): the head a pipe and its fittings lose at the flow.
double IndependentLoss(const Liquid& liquid, const Pipe& pipe, double q) {
  auto reynolds = [&](double d) {
    const double v = std::max(std::fabs(q) / CircleArea(d), 1e-4);
    return std::max(v * d / liquid.kinematic_viscosity, 1.0);
  };
  const double re = reynolds(pipe.diameter);
  double lambda = 0.11 * std::pow(pipe.roughness / pipe.diameter + 68 / re, 0.25);
  if (re <= 2320) {
    lambda = 64 / re;
  } else if (pipe.roughness == 0 || re <= 20 * pipe.diameter / pipe.roughness) {
    lambda = 0.316 / std::pow(re, 0.25);
  }
  const double v = q / CircleArea(pipe.diameter);
  double loss = lambda * pipe.length / pipe.diameter * v * std::fabs(v) / (2 * 9.81);
  for (const Fitting& fitting : pipe.fittings) {
    const double vf = q / CircleArea(fitting.diameter);
    loss += (fitting.loss_coefficient + 150 / reynolds(fitting.diameter)) * vf * std::fabs(vf) /
            (2 * 9.81);
  }
  return loss;
}

// 1000 pipes of mixed bores and roughness, fittings at many outlets, between two reservoirs or
// a reservoir and a throttling valve: the steady flow balances the heads with the independent
// losses, every node's head lies on that grade line, and the transient keeps it.
TEST(MocPhysics, SteadyFlowOfAThousandPipesBalancesTheirLosses) {
  struct Case {
    const char* what;
    double viscosity;  // m²/s
    double drive;      // m, between the line's ends
    bool valve;
  };
  const Case cases[] = {
      {"turbulent, reservoirs", 1e-6, 40, false},
      {"turbulent, valve", 1e-6, 60, true},
      {"laminar oil", 5e-4, 30, false},
  };
  for (const Case& c : cases) {
    const Liquid liquid{900, 1.5e9, c.viscosity};
    std::mt19937 random(7);
    std::uniform_real_distribution<double> share(0, 1);
    const double bores[] = {0.15, 0.2, 0.25, 0.3};
    std::vector<Pipe> pipes;
    for (int k = 0; k < 1000; ++k) {
      Pipe pipe =
          PlainPipe(5 + 15 * share(random), bores[k % 4], k % 3 == 0 ? 0 : 1e-4 * share(random));
      if (k % 5 == 0) pipe.fittings = {{0.3 + share(random), pipe.diameter}};
      if (k % 4 == 3) pipe.fittings.push_back({0.1, bores[0]});  // a reducer
      pipes.push_back(pipe);
    }
    Network network = Line(liquid, pipes);
    network.nodes.front().element = SupplyAtHead(liquid, 100);
    for (size_t n = 1; n + 1 < network.nodes.size(); ++n) {
      network.nodes[n].element = std::make_unique<Junction>();
    }
    if (c.valve) {
      network.nodes.back().element = EndValve(0.2, 1, 20, Stroke(1e9, 1));
    } else {
      network.nodes.back().element = SupplyAtHead(liquid, 100 - c.drive);
    }
    const double outlet = c.valve ? 0 : 100 - c.drive;
    if (c.valve) network.nodes.front().element = SupplyAtHead(liquid, c.drive);
    const double inlet = c.valve ? c.drive : 100;
    Transient engine(std::move(network), {0.05, 1});
    const double q = StartFromSteadyFlow(engine);
    ASSERT_GT(q, 0) << c.what;

    double head = inlet, total = 0;
    for (size_t k = 0; k < pipes.size(); ++k) {
      const double loss = IndependentLoss(liquid, pipes[k], q);
      head -= loss;
      total += loss;
      ASSERT_NEAR(engine.node_heads()[k + 1], head, 0.001 * (inlet - outlet)) << c.what << k;
    }
    if (c.valve) {
      const double v = q / CircleArea(0.2);
      total += 20 * v * v;  // the valve's ζ is 2g·20 at 1 m/s
    }
    EXPECT_NEAR(total, inlet - outlet, 0.001 * (inlet - outlet)) << c.what;

    engine.Run(200 * engine.grid().time_step);
    for (double flow : engine.flows()) ASSERT_NEAR(flow, q, 0.001 * q) << c.what;
  }
}

// A throttling orifice shut slowly (τ linear over T ≫ 2L/a) behaves as a rigid column: the head
// rises by ΔH/H₀ = (k/2)(k + √(k² + 4)), k = L·v₀/(g·H₀·T).
TEST(MocPhysics, SlowClosureFollowsRigidColumnTheory) {
  struct Case {
    double velocity, head, stroke;  // m/s, m, s
  };
  const Case cases[] = {{1, 50, 20}, {2, 50, 20}, {2, 20, 30}, {3, 30, 40}};
  constexpr double kLength = 1000;
  for (const Case& c : cases) {
    const Liquid liquid = InviscidWater(1e9);  // a = 1000 m/s
    Network network = Line(liquid, {PlainPipe(kLength, 0.3)});
    network.nodes[0].element = SupplyAtHead(liquid, c.head);
    network.nodes[1].element = EndValve(0.3, c.velocity, c.head, Stroke(0.5, c.stroke));
    Transient engine(std::move(network), {0.01, 50});
    Envelope envelope(engine);
    StartFromSteadyFlow(engine, &envelope);
    engine.Run(0.5 + c.stroke + 5, &envelope);
    const double k = kLength * c.velocity / (kGravity * c.head * c.stroke);
    const double theory = k / 2 * (k + std::sqrt(k * k + 4));
    const double rise = (envelope.nodes()[1].highest - c.head) / c.head;
    EXPECT_NEAR(rise, theory, 0.05 * theory) << c.velocity << " m/s, " << c.stroke << " s";
  }
}

// On a smooth closure of a line with friction, fittings and adjusted wave speeds, twice the
// reaches changes the highest pressure by less than 1 %.
TEST(MocPhysics, GridConvergesOnASmoothClosure) {
  struct Case {
    const char* what;
    double stroke, shape;
  };
  const Case cases[] = {
      {"linear, 4L/a", 2.0, 1}, {"quadratic, 3L/a", 1.5, 2}, {"gentle", 5.0, 0.5}};
  const Liquid liquid = testing::Water();
  for (const Case& c : cases) {
    double highest[2] = {};
    for (int refine : {0, 1}) {
      std::vector<Pipe> pipes = {PlainPipe(313.7, 0.3, 1e-4), PlainPipe(437.1, 0.25, 1e-4),
                                 PlainPipe(251.3, 0.3, 1e-4)};
      pipes[0].fittings = {{0.5, 0.3}};
      Network network = Line(liquid, pipes);
      network.nodes[0].element = SupplyAtHead(liquid, 80);
      network.nodes[1].element = std::make_unique<Junction>();
      network.nodes[2].element = std::make_unique<Junction>();
      network.nodes[3].element = EndValve(0.25, 1.5, 60, Stroke(0.2, c.stroke, c.shape));
      Transient engine(std::move(network), {0.01, 4 << refine});
      Envelope envelope(engine);
      StartFromSteadyFlow(engine, &envelope);
      engine.Run(0.2 + c.stroke + 3, &envelope);
      for (size_t s = 0; s < envelope.sections().size(); ++s) {
        highest[refine] = std::max(highest[refine], envelope.HighestPressure(s));
      }
    }
    EXPECT_NEAR(highest[1], highest[0], 0.01 * highest[0]) << c.what;
    EXPECT_GT(highest[0], 80 * liquid.SpecificWeight()) << c.what;  // a surge there is
  }
}

}  // namespace
}  // namespace moc
