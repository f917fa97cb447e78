// The transient on a network built from its file and steady state: the waves at a junction of
// three pipes against the textbook coefficients, loops that start at the hand solution of their
// loop equations, a looped network with machines that stays at its steady state, the Joukowsky jump
// of a valve's closure, a pump's trip behind its check valve, and the networks and events the build
// refuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "console/error.h"
#include "moc/transient.h"
#include "network/inp_reader.h"
#include "network/network_run_fixture.h"
#include "network/steady_state.h"
#include "network/transient_network.h"

namespace network {
namespace {

using ::testing::HasSubstr;

using Run = testing::NetworkRun;
using testing::StartNetworkRun;

// A step of demand at the dead end JA sends a wave along P1 into the junction J, where P2 and
// P3 carry it on to reservoirs far enough away that nothing comes back while it is measured.
TEST(NetworkTransientTest, JunctionOfThreePipesTransmitsAndReflectsAsTheTextbookSays) {
  struct Case {
    int d1, d2, d3;     // mm
    double a1, a2, a3;  // m/s
  } cases[] = {
      {300, 300, 300, 1200, 1200, 1200},
      {300, 200, 150, 1200, 1200, 1200},
      {200, 400, 300, 1000, 1250, 900},
      {400, 150, 150, 1100, 600, 1300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.d1 << " " << c.d2 << " " << c.d3);
    std::ostringstream file;
    file << "[OPTIONS]\nUNITS LPS\nHEADLOSS D-W\n[JUNCTIONS]\nJA 0 0\nJ 0 0\n"
         << "[RESERVOIRS]\nR2 50\nR3 50\n[PIPES]\nP1 JA J 1200 " << c.d1 << " 0\n"
         << "P2 J R2 6000 " << c.d2 << " 0\nP3 J R3 6000 " << c.d3 << " 0\n[END]\n";
    TransientOptions options;
    options.bulk_modulus = 2.2e9;
    options.wave_speeds = {{"P1", c.a1}, {"P2", c.a2}, {"P3", c.a3}};
    // A small step, so that friction takes no visible part of it.
    options.events = {{TransientEvent::Kind::kDemand, "JA", 0, 0, 1e-4}};
    auto run = StartNetworkRun(file.str(), options);
    const double t1 = 1200 / run->Grid("P1").adjusted_wave_speed;
    double admittance = 0;  // Σ A/a
    for (const char* pipe : {"P1", "P2", "P3"}) {
      admittance += run->Area(pipe) / run->Grid(pipe).adjusted_wave_speed;
    }
    const double transmission =
        2 * run->Area("P1") / run->Grid("P1").adjusted_wave_speed / admittance;
    run->RunTo(1.5 * t1);
    const double incident = run->Head("JA") - 50;
    const double transmitted = run->Head("J") - 50;
    run->RunTo(2.5 * t1);
    // At the dead end the reflected wave doubles, on top of the incident one.
    const double reflected = (run->Head("JA") - 50 - incident) / 2;
    EXPECT_LT(incident, 0);
    EXPECT_NEAR(transmitted / incident, transmission, 0.005 * transmission);
    EXPECT_NEAR(reflected / incident, transmission - 1, 0.005 * transmission);
  }
}

// Two loops of Hazen–Williams pipes fed from a reservoir, solved here by Hardy Cross's
// corrections of the loop equations (each loop's losses sum to nothing, continuity held by the
// starting flows): the steady state and the engine's start carry those flows.
TEST(NetworkTransientTest, LoopsStartAtTheHandSolutionOfTheirLoopEquations) {
  const std::string loops =
      "[OPTIONS]\nUNITS LPS\nHEADLOSS H-W\n[RESERVOIRS]\nR1 100\n"
      "[JUNCTIONS]\nJ1 10 0\nJ2 12 30\nJ3 8 20\nJ4 9 25\n"
      "[PIPES]\nP1 R1 J1 500 350 120\nP2 J1 J2 800 250 110\nP3 J2 J3 600 200 100\n"
      "P4 J1 J4 700 250 130\nP5 J2 J4 500 150 100\nP6 J3 J4 650 150 120\n[END]\n";
  auto run = StartNetworkRun(loops);
  auto loss = [&](const char* id, double q) {
    const Link& p = run->model.links[run->Link(id)];
    return std::copysign(10.67 * p.length * std::pow(std::fabs(q), 1.852) /
                             (std::pow(p.roughness, 1.852) * std::pow(p.diameter, 4.8704)),
                         q);
  };
  // Flows that meet the demands, then each loop's correction until the loops close.
  std::map<std::string, double> q = {{"P1", 0.075}, {"P2", 0.05}, {"P3", 0.02},
                                     {"P4", 0.025}, {"P5", 0},    {"P6", 0}};
  const std::vector<std::vector<std::pair<const char*, int>>> circuits = {
      {{"P2", 1}, {"P5", 1}, {"P4", -1}}, {{"P3", 1}, {"P6", 1}, {"P5", -1}}};
  for (int k = 0; k < 200; ++k) {
    for (const auto& circuit : circuits) {
      double sum = 0, slope = 0;
      for (const auto& [id, sign] : circuit) {
        sum += sign * loss(id, q[id]);
        slope += 1.852 * std::fabs(loss(id, q[id])) / std::max(std::fabs(q[id]), 1e-12);
      }
      for (const auto& [id, sign] : circuit) q[id] -= sign * sum / slope;
    }
  }
  for (const auto& [id, flow] : q) {
    const int k = run->Link(id);
    EXPECT_NEAR(run->steady.flows[k], flow, 1e-6 * std::fabs(flow)) << id;
    EXPECT_NEAR(run->built.pipe_flow[static_cast<size_t>(run->built.link_pipe[k])], flow,
                1e-6 * std::fabs(flow))
        << id;
    const moc::PipeGrid& cut = run->Grid(id);
    EXPECT_NEAR(run->engine->flows()[cut.first_section + cut.reaches], flow, 1e-6 * std::fabs(flow))
        << id;
  }
}

// Pipes in loops, a pump from a reservoir (of a head curve, of constant power), a throttle valve,
// an emitter and a check-valve pipe: the engine starts from the steady state and stays there.
TEST(NetworkTransientTest, LoopedNetworkStaysAtItsSteadyState) {
  const std::string network =
      "[OPTIONS]\nUNITS LPS\nHEADLOSS H-W\n"
      "[JUNCTIONS]\nJ0 5 0\nJ1 10 6\nJ2 12 9\nJ3 8 4\nJ4 9 5\nJ5 7 3\nJ6 6 0\n"
      "[RESERVOIRS]\nR1 20\nR2 25\n"
      "[PIPES]\nP1 J0 J1 400 300 120\nP2 J1 J2 800 250 110\nP3 J2 J3 600 200 100\n"
      "P4 J1 J4 700 200 130\nP5 J4 J3 500 150 100 2\nP6 J5 J6 300 150 120\n"
      "P7 J6 R2 200 150 120 0 CV\nP8 J2 J4 450 150 90\n"
      "[VALVES]\nV1 J3 J5 150 TCV 3\n[EMITTERS]\nJ4 0.5\n[CURVES]\nC1 30 55\n";
  for (const auto& [pump, pressure_dependent] :
       {std::pair{"HEAD C1", false}, {"HEAD C1", true}, {"POWER 20", false}}) {
    SCOPED_TRACE(::testing::Message() << pump << " " << pressure_dependent);
    const std::string loops = network + "[PUMPS]\nPU1 R1 J0 " + pump + "\n[END]\n";
    TransientOptions options;
    options.pressure_dependent_demands = pressure_dependent;
    auto run = StartNetworkRun(loops, options);
    EXPECT_TRUE(run->built.friction_misfits.empty());
    std::vector<double> start(run->engine->flows().begin(), run->engine->flows().end());
    double largest = 0;
    for (double q : start) largest = std::max(largest, std::fabs(q));
    ASSERT_GT(largest, 0.01);
    run->RunTo(3);
    double moved = 0;
    for (size_t s = 0; s < start.size(); ++s) {
      moved = std::max(moved, std::fabs(run->engine->flows()[s] - start[s]));
    }
    EXPECT_LT(moved, 1e-6 * largest);
    for (const char* node : {"J1", "J3", "J5"}) {
      EXPECT_NEAR(run->Head(node), run->steady.heads[run->Node(node)], 1e-6) << node;
    }
  }
}

// A valve shut at once in a line between two reservoirs: the head before it jumps by a·v₀/g.
TEST(NetworkTransientTest, ValveShutAtOnceRaisesTheJoukowskyHead) {
  const std::string line =
      "[OPTIONS]\nUNITS LPS\nHEADLOSS D-W\n[JUNCTIONS]\nJ1 0 0\nJ2 0 0\n"
      "[RESERVOIRS]\nR1 60\nR2 40\n[PIPES]\nP1 R1 J1 2000 300 0.05\nP2 J2 R2 2000 300 0.05\n"
      "[VALVES]\nV1 J1 J2 300 TCV 5\n[END]\n";
  TransientOptions options;
  options.events = {{TransientEvent::Kind::kValve, "V1", 0.2, 0, 0}};
  auto run = StartNetworkRun(line, options);
  const double before = run->Head("J1");
  const double velocity = run->steady.flows[run->Link("P1")] / run->Area("P1");
  const double a = run->Grid("P1").adjusted_wave_speed;
  // The first step after the closure, before the friction of the pipe behind the front adds
  // to it.
  run->RunTo(0.2 + 1e-6);
  EXPECT_NEAR(run->Head("J1") - before, a * velocity / moc::kGravity,
              0.01 * a * velocity / moc::kGravity);
  // Behind the valve the head falls as P2's flow stops, to the floor here.
  EXPECT_LT(run->Head("J2"), run->steady.heads[run->Node("J2")] - 10);
}

// A valve between two reservoirs shuts in 20 ms with vapour cavities, its downstream side a
// junction of two pipes: that side's head falls to the vapour's and holds a cavity there while
// the upstream side stands a Joukowsky rise above its start, until the wave comes back from the
// upper reservoir and that side holds one too; the columns come back, the cavities collapse, and
// the pulse after the first lifts its side far above the reservoirs' heads. No pipe end of the
// valve's node falls below the vapour's head.
TEST(NetworkTransientTest, ValveNodeHoldsACavityOnEitherSide) {
  // A throttle valve, and a reducing valve that its control holds at 30 m behind it until the
  // closure.
  for (const char* valve_line : {"V1 J1 J2 300 TCV 5", "V1 J1 J2 300 PRV 30"}) {
    SCOPED_TRACE(valve_line);
    const std::string line =
        "[OPTIONS]\nUNITS LPS\nHEADLOSS D-W\n[JUNCTIONS]\nJ1 0 0\nJ2 0 0\n"
        "[RESERVOIRS]\nR1 60\nR2 20\nR3 20\n[PIPES]\nP1 R1 J1 600 300 0.05\n"
        "P2 J2 R2 400 300 0.05\nP3 J2 R3 500 300 0.05\n[VALVES]\n" +
        std::string(valve_line) + "\n[END]\n";
    TransientOptions options;
    constexpr double kClosing = 0.1;  // s
    options.events = {{TransientEvent::Kind::kValve, "V1", kClosing, 0.02, 0}};
    options.vapour_cavities = true;
    moc::PhysicsSettings physics;
    physics.cavitation = moc::CavitationModel::kVapourCavities;
    auto run = StartNetworkRun(line, options, {}, physics);
    const int node = run->built.link_node[run->Link("V1")];
    const LinkNode& valve = *run->built.link_nodes[static_cast<size_t>(node)];
    const double vapour = physics.vapour_pressure / (1000 * moc::kGravity);  // m, at elevation 0
    const double before = valve.side_head(0);
    const double velocity = run->steady.flows[run->Link("P1")] / run->Area("P1");
    const double a = run->Grid("P1").adjusted_wave_speed;
    const double joukowsky = a * velocity / moc::kGravity;
    const double wave_back = kClosing + 2 * 600 / a;  // s, from the upper reservoir
    double lowest = HUGE_VAL, upstream_while_held = HUGE_VAL;
    bool both_held = false;
    const auto side_end = [&](const char* pipe, bool outlet) {
      const moc::PipeGrid& cut = run->Grid(pipe);
      return run->engine
          ->heads()[static_cast<size_t>(cut.first_section + (outlet ? cut.reaches : 0))];
    };
    while (run->engine->time() < 12) {
      run->engine->Step();
      for (const double head : {side_end("P1", true), side_end("P2", false), side_end("P3", false),
                                valve.side_head(0), valve.side_head(1)}) {
        lowest = std::min(lowest, head);
      }
      const bool upstream = run->engine->node_cavity_volumes()[static_cast<size_t>(node)] > 0;
      if (run->engine->downstream_cavity_volumes()[static_cast<size_t>(node)] > 0) {
        EXPECT_EQ(valve.side_head(1), vapour);
        if (run->engine->time() < wave_back) {
          upstream_while_held = std::min(upstream_while_held, valve.side_head(0));
        }
        both_held = both_held || upstream;
      }
      if (upstream) {
        EXPECT_EQ(valve.side_head(0), vapour);
      }
    }
    EXPECT_GE(lowest, vapour - 1e-9);
    EXPECT_GT(upstream_while_held, before + 0.9 * joukowsky);
    EXPECT_TRUE(both_held);
    const std::span<const moc::Cavity> cavities = run->engine->cavity_log().cavities();
    const auto at_valve =
        std::find_if(cavities.begin(), cavities.end(),
                     [&](const moc::Cavity& cavity) { return cavity.node == node; });
    ASSERT_NE(at_valve, cavities.end());
    EXPECT_EQ(at_valve->side, 1);
    ASSERT_TRUE(at_valve->collapsed);
    EXPECT_GT(at_valve->head_after_collapse, 60 + 0.25 * joukowsky);
  }
}

// A pump trip from a reservoir: its check valve shuts, and nothing flows back through it.
TEST(NetworkTransientTest, TrippedPumpStopsBehindItsCheckValve) {
  const std::string pumped =
      "[OPTIONS]\nUNITS LPS\nHEADLOSS H-W\n[JUNCTIONS]\nJ1 0 0\nJ2 5 10\n"
      "[RESERVOIRS]\nR1 10\nR2 30\n[PIPES]\nP1 J1 J2 1500 250 120\nP2 J2 R2 300 250 120\n"
      "[PUMPS]\nPU1 R1 J1 HEAD C1\n[CURVES]\nC1 50 40\n[END]\n";
  TransientOptions options;
  options.events = {{TransientEvent::Kind::kPump, "PU1", 0.5, 0, 0}};
  auto run = StartNetworkRun(pumped, options);
  const LinkNode* pump =
      run->built.link_nodes[static_cast<size_t>(run->built.link_node[run->Link("PU1")])];
  ASSERT_NE(pump, nullptr);
  EXPECT_GT(pump->flow(), 0.03);
  double least = HUGE_VAL;
  while (run->engine->time() < 20) {
    run->engine->Step();
    least = std::min(least, pump->flow());
  }
  EXPECT_GE(least, 0);
  EXPECT_LT(pump->flow(), 1e-9);
}

// An element that answers as the one it holds but never says that its node is a plain balance,
// so that the engine asks it at every step.
class AskedAtEveryStep final : public moc::Element {
 public:
  explicit AskedAtEveryStep(std::unique_ptr<moc::Element> held) : held_(std::move(held)) {}
  void Solve(double time, std::span<const moc::PipeEnd> ends, moc::NodeAnswer& answer) override {
    held_->Solve(time, ends, answer);
  }
  std::optional<double> SteadyHeldHead(double time) const override {
    return held_->SteadyHeldHead(time);
  }
  double SteadyHeadLoss(double time, double flow) const override {
    return held_->SteadyHeadLoss(time, flow);
  }
  bool SteadyPasses(double time) const override { return held_->SteadyPasses(time); }
  std::optional<double> SolveAtCavity(double time, std::span<const moc::PipeEnd> ends, double head,
                                      std::span<double> flows) const override {
    return held_->SolveAtCavity(time, ends, head, flows);
  }
  bool SolveSides(double time, std::span<const moc::PipeEnd> ends, const moc::HeldSides& held,
                  std::span<double> flows, moc::SideAnswer& sides) const override {
    return held_->SolveSides(time, ends, held, flows, sides);
  }
  void KeepSides(const moc::SideAnswer& sides) override { held_->KeepSides(sides); }
  bool Accepts(int end_count) const override { return held_->Accepts(end_count); }
  const char* Name() const override { return held_->Name(); }

 private:
  std::unique_ptr<moc::Element> held_;
};

// A valve shut at once before a small loop drops its junctions to the vapour's head, while a
// demand changes and a burst opens: the engine, which solves a junction of a fixed demand itself,
// gives every section's and node's value at every step to the last bit as the elements do, with
// the floor and with vapour cavities.
TEST(NetworkTransientTest, JunctionsSolvedByTheEngineAnswerAsTheirElements) {
  const std::string loop =
      "[OPTIONS]\nUNITS LPS\nHEADLOSS H-W\n[JUNCTIONS]\nJV 0 0\nJA 0 2\nJB 3 1\nJC 1 1\nJD 2 1\n"
      "[RESERVOIRS]\nR1 30\nR2 0\n[PIPES]\nP1 JV JA 300 200 110\nP2 JA JB 200 150 110\n"
      "P3 JA JC 250 150 110\nP4 JB JD 200 150 110\nP5 JC JD 180 150 110\nP6 JD R2 400 200 110\n"
      "[VALVES]\nV1 R1 JV 200 TCV 1\n[END]\n";
  const NetworkModel model = ReadNetworkFile(loop, "net.inp");
  const SteadyState steady = SolveSteadyState(model);
  for (const bool cavities : {false, true}) {
    SCOPED_TRACE(cavities ? "vapour cavities" : "the floor");
    TransientOptions options;
    options.vapour_cavities = cavities;
    options.events = {{TransientEvent::Kind::kValve, "V1", 0.5, 0, 0},
                      {TransientEvent::Kind::kDemand, "JB", 1, 0, 0.005},
                      {TransientEvent::Kind::kBurst, "JC", 1.5, 0, 1e-4}};
    moc::PhysicsSettings physics;
    if (cavities) physics.cavitation = moc::CavitationModel::kVapourCavities;
    TransientNetwork solved_here = BuildTransientNetwork(model, steady, options);
    TransientNetwork asked = BuildTransientNetwork(model, steady, options);
    for (moc::Node& node : asked.network.nodes) {
      node.element = std::make_unique<AskedAtEveryStep>(std::move(node.element));
    }
    moc::Transient engine(std::move(solved_here.network), {}, physics);
    moc::Transient reference(std::move(asked.network), {}, physics);
    engine.Start(SteadyStartState(solved_here, engine));
    reference.Start(SteadyStartState(asked, reference));
    double least_pressure_head = HUGE_VAL;
    while (engine.time() < 6) {
      engine.Step();
      reference.Step();
      ASSERT_TRUE(std::ranges::equal(engine.heads(), reference.heads())) << engine.time();
      ASSERT_TRUE(std::ranges::equal(engine.flows(), reference.flows())) << engine.time();
      ASSERT_TRUE(std::ranges::equal(engine.node_heads(), reference.node_heads())) << engine.time();
      for (size_t n = 0; n < engine.network().nodes.size(); ++n) {
        least_pressure_head = std::min(
            least_pressure_head, engine.node_heads()[n] - engine.network().nodes[n].elevation);
      }
    }
    // The vapour's head was reached, where the engine leaves the node to its element.
    const double vapour_head = physics.vapour_pressure / engine.network().liquid.SpecificWeight();
    EXPECT_LT(least_pressure_head, vapour_head + 1e-9);
  }
}

TEST(NetworkTransientTest, RefusesWhatTheTransientCannotTake) {
  const std::string head =
      "[OPTIONS]\nUNITS LPS\n[JUNCTIONS]\nJ1 0 1\nJ2 0 1\nJ3 0 1\n[RESERVOIRS]\nR1 30\nR2 20\n"
      "[TANKS]\nT1 0 10 0 20 5\n[CURVES]\nC1 10 20\n";
  const std::string plain =
      "[PIPES]\nP1 R1 J1 100 200 100\nP2 J1 J2 100 200 100\nP3 J2 J3 100 200 100\n"
      "P4 J3 T1 100 200 100\n[VALVES]\nV1 J3 R2 200 TCV 2\n";
  struct Case {
    std::string links;
    std::vector<TransientEvent> events;
    std::map<std::string, double> wave_speeds;
    const char* expected;
  };
  using Kind = TransientEvent::Kind;
  const Case cases[] = {
      {"[PUMPS]\nPU1 R1 J1 HEAD C1\n[VALVES]\nV2 J2 J3 200 TCV 2\n[PIPES]\n"
       "P2 J1 J2 100 200 100 0 CV\nP3 J3 R2 100 200 100\nP4 J3 T1 100 200 100\n",
       {},
       {},
       "PU1: joins node J1, where P2 is joined already"},
      {"[PUMPS]\nPU1 R1 R2 HEAD C1\n[PIPES]\nP1 R1 J1 100 200 100\nP2 J1 J2 100 200 100\n"
       "P3 J2 J3 100 200 100\nP4 J3 T1 100 200 100\n",
       {},
       {},
       "PU1: between two reservoirs"},
      {"[VALVES]\nV1 J3 T1 200 TCV 2\n[PIPES]\nP1 R1 J1 100 200 100\nP2 J1 J2 100 200 100\n"
       "P3 J2 J3 100 200 100\nP4 J2 T1 100 200 100\nP5 J3 R2 100 200 100\n",
       {},
       {},
       "V1: joins tank T1 without a pipe"},
      {"[PUMPS]\nPU1 R1 J1 HEAD C1\n[VALVES]\nV2 J1 J2 200 PRV 20\n[PIPES]\n"
       "P3 J2 J3 100 200 100\nP4 J3 T1 100 200 100\nP5 J3 R2 100 200 100\n",
       {},
       {},
       "V2: a control valve joined without a pipe to another pump or valve"},
      {plain,
       {{Kind::kValve, "V9", 0, 1, 0}},
       {},
       "event 1 (valve): the network file has no element V9"},
      {plain,
       {{Kind::kDemand, "J1", 0, 0, 0}, {Kind::kValve, "P1", 0, 1, 0}},
       {},
       "event 2 (valve): P1 is no valve"},
      {plain, {{Kind::kBurst, "R1", 0, 0, 0.01}}, {}, "event 1 (burst): R1 is no junction"},
      {plain, {{Kind::kPump, "V1", 1, 0, 0}}, {}, "event 1 (pump): V1 is no pump"},
      {plain, {}, {{"P1", 5000}}, "pipe P1: wave speed 5000 m/s: expected above 0 and below"},
      {plain, {}, {{"P7", 900}}, "the network file has no pipe P7"},
  };
  for (const Case& c : cases) {
    {
      SCOPED_TRACE(c.expected);
      const NetworkModel model = ReadNetworkFile(head + c.links + "[END]\n", "net.inp");
      const SteadyState steady = SolveSteadyState(model);
      TransientOptions options;
      options.events = c.events;
      options.wave_speeds = c.wave_speeds;
      try {
        BuildTransientNetwork(model, steady, options);
        ADD_FAILURE() << "not refused";
      } catch (const console::Error& refusal) {
        EXPECT_THAT(refusal.what(), HasSubstr(c.expected));
      }
    }
  }
}

}  // namespace
}  // namespace network
