// The steady state against hand balances: the mass balance at every junction, the head lost
// along every pipe by the textbook formulas (so that each loop's losses sum to zero), the
// operating point of a pump between reservoirs in closed form, each valve holding what it
// controls, and the refusals with their reasons.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>

#include "console/error.h"
#include "network/inp_reader.h"
#include "network/steady_state.h"

namespace network {
namespace {

using ::testing::HasSubstr;

constexpr double kG = 9.80665;

NetworkModel Read(const std::string& text) { return ReadNetworkFile(text, "net.inp"); }

int NodeIndex(const NetworkModel& model, const std::string& id) {
  for (size_t i = 0; i < model.nodes.size(); ++i) {
    if (model.nodes[i].id == id) return static_cast<int>(i);
  }
  throw std::runtime_error("no node " + id);
}

int LinkIndex(const NetworkModel& model, const std::string& id) {
  for (size_t k = 0; k < model.links.size(); ++k) {
    if (model.links[k].id == id) return static_cast<int>(k);
  }
  throw std::runtime_error("no link " + id);
}

struct Solved {
  NetworkModel model;
  SteadyState state;
  TurbulentFriction friction = TurbulentFriction::kSwameeJain;
  double Head(const std::string& node) const { return state.heads[NodeIndex(model, node)]; }
  double Flow(const std::string& link) const { return state.flows[LinkIndex(model, link)]; }
  LinkState State(const std::string& link) const { return state.states[LinkIndex(model, link)]; }
};

Solved Solve(const std::string& text, SteadySettings settings = {}) {
  Solved solved{Read(text), {}, settings.turbulent_friction};
  solved.state = SolveSteadyState(solved.model, settings);
  return solved;
}

double Area(double d) { return std::numbers::pi / 4 * d * d; }

// The textbook head-loss formulas in SI, written here apart from the solver's.
double HazenWilliams(const Link& p, double q) {
  return std::copysign(10.67 * p.length * std::pow(std::abs(q), 1.852) /
                           (std::pow(p.roughness, 1.852) * std::pow(p.diameter, 4.8704)),
                       q);
}
double Manning(const Link& p, double q) {
  const double v = q / Area(p.diameter);
  const double radius = p.diameter / 4;
  return p.length * p.roughness * p.roughness * v * std::abs(v) / std::pow(radius, 4.0 / 3);
}
// Darcy–Weisbach in its turbulent range, by Swamee and Jain's factor or by Colebrook's law
// solved by its fixed point.
double Darcy(const Link& p, double q, double viscosity, TurbulentFriction law) {
  const double v = q / Area(p.diameter);
  const double reynolds = std::abs(v) * p.diameter / viscosity;
  EXPECT_GT(reynolds, 4000) << p.id;
  const double relative = p.roughness / (3.7 * p.diameter);
  const double log = std::log10(relative + 5.74 / std::pow(reynolds, 0.9));
  double f = 0.25 / (log * log);
  if (law == TurbulentFriction::kColebrook) {
    double x = 1 / std::sqrt(f);
    for (int k = 0; k < 200; ++k) x = -2 * std::log10(relative + 2.51 * x / reynolds);
    f = 1 / (x * x);
  }
  return f * p.length / p.diameter * v * std::abs(v) / (2 * kG);
}
double Minor(const Link& p, double q) {
  const double v = q / Area(p.diameter);
  return p.minor_loss * v * std::abs(v) / (2 * kG);
}

double PipeLoss(const Solved& s, const Link& p, double q) {
  double friction = 0;
  switch (s.model.options.head_loss) {
    case HeadLossFormula::kHazenWilliams:
      friction = HazenWilliams(p, q);
      break;
    case HeadLossFormula::kChezyManning:
      friction = Manning(p, q);
      break;
    case HeadLossFormula::kDarcyWeisbach:
      friction = Darcy(p, q, s.model.options.kinematic_viscosity, s.friction);
      break;
  }
  return friction + Minor(p, q);
}

// In minus out minus the outflows at every junction, to `tolerance` of the total demand.
void ExpectMassBalance(const Solved& s, double tolerance = 1e-8) {
  std::vector<double> balance(s.model.nodes.size(), 0);
  double total = 0;
  for (size_t i = 0; i < s.model.nodes.size(); ++i) {
    balance[i] = -s.state.demands[i] - s.state.emitter_flows[i];
    total += std::abs(s.state.demands[i]) + std::abs(s.state.emitter_flows[i]);
  }
  for (size_t k = 0; k < s.model.links.size(); ++k) {
    balance[s.model.links[k].from_node] -= s.state.flows[k];
    balance[s.model.links[k].to_node] += s.state.flows[k];
  }
  for (size_t i = 0; i < s.model.nodes.size(); ++i) {
    if (s.model.nodes[i].kind != NodeKind::kJunction) continue;
    EXPECT_NEAR(balance[i], 0, tolerance * total) << s.model.nodes[i].id;
  }
}

// The head lost along every open pipe is its formula's at its flow.
void ExpectPipeLosses(const Solved& s, double tolerance = 1e-7) {
  for (size_t k = 0; k < s.model.links.size(); ++k) {
    const Link& link = s.model.links[k];
    if (link.kind != LinkKind::kPipe || s.state.states[k] != LinkState::kOpen) continue;
    const double drop = s.state.heads[link.from_node] - s.state.heads[link.to_node];
    EXPECT_NEAR(drop, PipeLoss(s, link, s.state.flows[k]), tolerance) << link.id;
  }
}

TEST(NetworkSteady, BranchedNetworkCarriesItsDemandsDownstream) {
  const Solved s = Solve(R"([OPTIONS]
UNITS LPS
[RESERVOIRS]
R 100
[JUNCTIONS]
J1 20 30
J2 15 20
J3 25 10
[PIPES]
P1 R J1 1000 300 120
P2 J1 J2 800 200 110
P3 J1 J3 600 150 100 2
)");
  EXPECT_NEAR(s.Flow("P1"), 0.060, 1e-12);
  EXPECT_NEAR(s.Flow("P2"), 0.020, 1e-12);
  EXPECT_NEAR(s.Flow("P3"), 0.010, 1e-12);
  const auto& p = s.model.links;
  const double h1 = 100 - HazenWilliams(p[0], 0.060);
  EXPECT_NEAR(s.Head("J1"), h1, 1e-9);
  EXPECT_NEAR(s.Head("J2"), h1 - HazenWilliams(p[1], 0.020), 1e-9);
  EXPECT_NEAR(s.Head("J3"), h1 - HazenWilliams(p[2], 0.010) - Minor(p[2], 0.010), 1e-9);
  EXPECT_LE(s.state.relative_flow_change, 1e-8);
}

// Two loops fed from a reservoir: A–B–D–A and B–C–D–B.
std::string Loops(const char* formula, const char* roughness) {
  return std::string("[OPTIONS]\nUNITS LPS\nHEADLOSS ") + formula +
         "\n[RESERVOIRS]\nR 80\n[JUNCTIONS]\nA 10\nB 12 40\nC 8 55\nD 9 35\n[PIPES]\n"
         "P0 R A 500 400 " +
         roughness + "\nAB A B 700 300 " + roughness + " 1.5\nBC B C 600 200 " + roughness +
         "\nCD C D 650 200 " + roughness + "\nDA D A 800 250 " + roughness + "\nBD B D 900 150 " +
         roughness + " 0.8\n";
}

struct LoopCase {
  const char* name;
  const char* formula;
  const char* roughness;
  TurbulentFriction friction;
};

class NetworkLoops : public ::testing::TestWithParam<LoopCase> {};

TEST_P(NetworkLoops, BalanceMassAtEveryJunctionAndHeadAroundEveryLoop) {
  SteadySettings settings;
  settings.turbulent_friction = GetParam().friction;
  const Solved s = Solve(Loops(GetParam().formula, GetParam().roughness), settings);
  ExpectMassBalance(s);
  ExpectPipeLosses(s);
  auto loss = [&](const char* id) {
    return PipeLoss(s, s.model.links[LinkIndex(s.model, id)], s.Flow(id));
  };
  EXPECT_NEAR(loss("AB") + loss("BD") + loss("DA"), 0, 1e-7);
  EXPECT_NEAR(loss("BC") + loss("CD") - loss("BD"), 0, 1e-7);
  EXPECT_NEAR(s.Flow("P0"), 0.130, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    EveryFormula, NetworkLoops,
    ::testing::Values(LoopCase{"HazenWilliams", "H-W", "110", TurbulentFriction::kSwameeJain},
                      LoopCase{"DarcySwameeJain", "D-W", "0.1", TurbulentFriction::kSwameeJain},
                      LoopCase{"DarcyColebrook", "D-W", "0.1", TurbulentFriction::kColebrook},
                      LoopCase{"ChezyManning", "C-M", "0.012", TurbulentFriction::kSwameeJain}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NetworkSteady, SameNetworkInUsAndSiUnitsHasTheSameHeads) {
  // The loop network of the Hazen–Williams case, its values written in feet, inches and gpm.
  const double ft = 0.3048, in = 25.4, gpm = 3.785411784e-3 / 60 * 1000;  // lps per gpm
  auto f = [](double value) { return std::to_string(value); };
  const std::string us =
      "[OPTIONS]\nUNITS GPM\n[RESERVOIRS]\nR " + f(80 / ft) + "\n[JUNCTIONS]\nA " + f(10 / ft) +
      "\nB " + f(12 / ft) + " " + f(40 / gpm) + "\nC " + f(8 / ft) + " " + f(55 / gpm) + "\nD " +
      f(9 / ft) + " " + f(35 / gpm) + "\n[PIPES]\nP0 R A " + f(500 / ft) + " " + f(400 / in) +
      " 110\nAB A B " + f(700 / ft) + " " + f(300 / in) + " 110 1.5\nBC B C " + f(600 / ft) + " " +
      f(200 / in) + " 110\nCD C D " + f(650 / ft) + " " + f(200 / in) + " 110\nDA D A " +
      f(800 / ft) + " " + f(250 / in) + " 110\nBD B D " + f(900 / ft) + " " + f(150 / in) +
      " 110 0.8\n";
  const Solved si = Solve(Loops("H-W", "110"));
  const Solved customary = Solve(us);
  for (const char* node : {"A", "B", "C", "D"}) {
    EXPECT_NEAR(customary.Head(node), si.Head(node), 1e-5) << node;  // to_string's 6 decimals
  }
}

// A pump lifting from one reservoir to another through a pipe of Manning's law, h = k·q²: its
// curve a − b·q² (one design point) meets the lift and the loss at q = √((s²·a − lift)/(b + k)).
TEST(NetworkSteady, PumpRunsAtItsAnalyticOperatingPoint) {
  for (double speed : {1.0, 0.8}) {
    const Solved s = Solve(R"([OPTIONS]
UNITS LPS
HEADLOSS C-M
[RESERVOIRS]
LOW 10
HIGH 30
[JUNCTIONS]
J 0
[PUMPS]
PU LOW J HEAD C1 SPEED )" + std::to_string(speed) +
                           R"(
[CURVES]
C1 50 40
[PIPES]
P J HIGH 1000 250 0.011
)");
    const Link& pipe = s.model.links[LinkIndex(s.model, "P")];
    const double k = Manning(pipe, 1.0);
    const double a = 40 * 4.0 / 3, b = 40.0 / 3 / (0.05 * 0.05);
    const double q = std::sqrt((speed * speed * a - 20) / (b + k));
    EXPECT_NEAR(s.Flow("PU"), q, 1e-9 * q) << speed;
    EXPECT_NEAR(s.Flow("P"), q, 1e-9 * q) << speed;
    EXPECT_NEAR(s.Head("J"), 30 + k * q * q, 1e-8) << speed;
    EXPECT_EQ(s.State("PU"), LinkState::kOpen);
  }
}

// The flow where `excess` (falling with the flow) reaches zero, by bisection.
double Root(const std::function<double(double)>& excess, double low, double high) {
  for (int k = 0; k < 200; ++k) {
    const double middle = (low + high) / 2;
    (excess(middle) > 0 ? low : high) = middle;
  }
  return (low + high) / 2;
}

// The same lift with a constant-power pump and a pump of four points: where each one's gain
// meets the lift and the pipe's loss.
TEST(NetworkSteady, PowerAndMultiPointPumpsRunWhereTheirGainMeetsTheLine) {
  const std::string line = R"([OPTIONS]
UNITS LPS
HEADLOSS C-M
[RESERVOIRS]
LOW 10
HIGH 30
[JUNCTIONS]
J 0
[PIPES]
P J HIGH 1000 250 0.011
[CURVES]
C4 0 50
C4 20 48
C4 40 40
C4 60 25
[PUMPS]
)";
  const Solved power = Solve(line + "PU LOW J POWER 20\n");
  const double k = Manning(power.model.links[0], 1.0);
  const double q_power =
      Root([&](double q) { return 20e3 / (1000 * kG * q) - 20 - k * q * q; }, 1e-6, 1);
  EXPECT_NEAR(power.Flow("PU"), q_power, 1e-9 * q_power);

  const Solved points = Solve(line + "PU LOW J HEAD C4\n");
  auto gain = [](double q) {  // the curve's straight pieces, q in m³/s
    if (q < 0.02) return 50 - 100 * q;
    if (q < 0.04) return 48 - 400 * (q - 0.02);
    return 40 - 750 * (q - 0.04);
  };
  const double q_points = Root([&](double q) { return gain(q) - 20 - k * q * q; }, 0, 0.06);
  EXPECT_NEAR(points.Flow("PU"), q_points, 1e-9 * q_points);
  EXPECT_NEAR(points.Head("J"), 10 + gain(q_points), 1e-7);
}

TEST(NetworkSteady, DemandsAndHeadsScaleByTheirPatternsFirstMultiplier) {
  // The default pattern DAY starts at 0.8, NIGHT at 0.4; the demand multiplier is 1.5.
  const Solved s = Solve(R"([OPTIONS]
UNITS LPS
DEMAND MULTIPLIER 1.5
PATTERN DAY
[PATTERNS]
DAY 0.8 1.2
NIGHT 0.4 0.9
[RESERVOIRS]
R 50 NIGHT
[JUNCTIONS]
A 0 10
B 0 10 NIGHT
C 0 1
[DEMANDS]
C 4 NIGHT
C 2
[PIPES]
PA R A 100 200 120
PB A B 100 150 120
PC A C 100 150 120
)");
  EXPECT_NEAR(s.Head("R"), 20, 1e-12);
  EXPECT_NEAR(s.Flow("PB"), 10 * 0.4 * 1.5e-3, 1e-12);
  EXPECT_NEAR(s.Flow("PC"), (4 * 0.4 + 2 * 0.8) * 1.5e-3, 1e-12);
  EXPECT_NEAR(s.Flow("PA"), (12 + 6 + 4.8) * 1e-3, 1e-12);
}

TEST(NetworkSteady, PumpThatCannotReachTheLiftStandsClosed) {
  const Solved s = Solve(R"([OPTIONS]
UNITS LPS
[RESERVOIRS]
LOW 10
HIGH 80
[JUNCTIONS]
J 0
[PUMPS]
PU LOW J HEAD C1
[CURVES]
C1 50 40
[PIPES]
P J HIGH 1000 250 120
)");
  EXPECT_EQ(s.State("PU"), LinkState::kClosed);
  EXPECT_NEAR(s.Flow("PU"), 0, 1e-8);
  EXPECT_NEAR(s.Head("J"), 80, 1e-6);
}

// A reducing valve between a reservoir and a demand; R2 may feed the demand from the other side.
std::string ReducingValve(double supply_head, const std::string& other_supply) {
  return "[OPTIONS]\nUNITS LPS\n[RESERVOIRS]\nR " + std::to_string(supply_head) + "\n" +
         other_supply +
         "[JUNCTIONS]\nJ1 0\nJ2 5\nJ3 0 15\n[PIPES]\nP1 R J1 500 200 120\n"
         "P2 J2 J3 300 150 120\n[VALVES]\nV J1 J2 150 PRV 40 0.5\n" +
         (other_supply.empty() ? "" : "[PIPES]\nP3 R2 J3 200 200 120\n");
}

TEST(NetworkSteady, ReducingValveHoldsItsSettingOpensBelowItAndClosesAgainstBackflow) {
  const Solved active = Solve(ReducingValve(100, ""));
  EXPECT_EQ(active.State("V"), LinkState::kActive);
  EXPECT_NEAR(active.Head("J2"), 5 + 40, 1e-9);
  EXPECT_NEAR(active.Flow("V"), 0.015, 1e-12);
  ExpectMassBalance(active);
  ExpectPipeLosses(active);

  const Solved open = Solve(ReducingValve(42, ""));
  EXPECT_EQ(open.State("V"), LinkState::kOpen);
  EXPECT_LT(open.Head("J2"), 45);
  EXPECT_NEAR(open.Head("J1") - open.Head("J2"), Minor(open.model.links[2], 0.015), 1e-9);

  const Solved closed = Solve(ReducingValve(100, "R2 60\n"));
  EXPECT_EQ(closed.State("V"), LinkState::kClosed);
  EXPECT_NEAR(closed.Flow("V"), 0, 1e-8);
  EXPECT_GT(closed.Head("J2"), 45);
  ExpectMassBalance(closed);
}

TEST(NetworkSteady, OtherValvesHoldWhatTheyControl) {
  // A sustaining valve keeps 60 m upstream of it while the demand there is met.
  const Solved sustaining = Solve(
      "[OPTIONS]\nUNITS LPS\n[RESERVOIRS]\nR 100\nLOW 0\n[JUNCTIONS]\nJ1 0 5\nJ2 0\n"
      "[PIPES]\nP1 R J1 2000 200 120\nP2 J2 LOW 100 200 120\n[VALVES]\nV J1 J2 200 PSV 60\n");
  EXPECT_EQ(sustaining.State("V"), LinkState::kActive);
  EXPECT_NEAR(sustaining.Head("J1"), 60, 1e-9);
  ExpectMassBalance(sustaining);
  ExpectPipeLosses(sustaining);

  // A flow control valve passes its setting where the heads would drive more.
  const Solved flow_control = Solve(
      "[OPTIONS]\nUNITS LPS\n[RESERVOIRS]\nR 100\nLOW 50\n[JUNCTIONS]\nJ 0\n"
      "[VALVES]\nV R J 200 FCV 10\n[PIPES]\nP J LOW 500 200 120\n");
  EXPECT_EQ(flow_control.State("V"), LinkState::kActive);
  EXPECT_NEAR(flow_control.Flow("V"), 0.010, 1e-9);
  ExpectPipeLosses(flow_control);

  // A throttle of ζ = 10 at 100 mm between heads 10 m apart: v = √(2g·10/ζ).
  const Solved throttle =
      Solve("[OPTIONS]\nUNITS LPS\n[RESERVOIRS]\nR 100\nLOW 90\n[VALVES]\nV R LOW 100 TCV 10\n");
  EXPECT_NEAR(throttle.Flow("V"), Area(0.1) * std::sqrt(2 * kG), 1e-9);

  // A general valve losing 20 m at 100 l/s, linearly, between heads 5 m apart.
  const Solved general = Solve(
      "[OPTIONS]\nUNITS LPS\n[RESERVOIRS]\nR 100\nLOW 95\n[VALVES]\nV R LOW 100 GPV C\n"
      "[CURVES]\nC 0 0\nC 100 20\n");
  EXPECT_NEAR(general.Flow("V"), 0.025, 1e-9);

  // A check valve against the higher head downstream closes; its line's other side still flows.
  const Solved check = Solve(
      "[OPTIONS]\nUNITS LPS\n[RESERVOIRS]\nR1 50\nR2 70\n[JUNCTIONS]\nJ 0 10\n"
      "[PIPES]\nP1 R1 J 300 150 120 0 CV\nP2 R2 J 300 150 120\n");
  EXPECT_EQ(check.State("P1"), LinkState::kClosed);
  EXPECT_NEAR(check.Flow("P1"), 0, 1e-8);
  EXPECT_NEAR(check.Flow("P2"), 0.010, 1e-8);
}

TEST(NetworkSteady, EmitterDischargesByItsPressure) {
  const Solved s = Solve(
      "[OPTIONS]\nUNITS LPS\nHEADLOSS C-M\n[RESERVOIRS]\nR 50\n[JUNCTIONS]\nJ 10 2\n"
      "[EMITTERS]\nJ 4\n[PIPES]\nP R J 400 150 0.012\n");
  const int j = NodeIndex(s.model, "J");
  const double emitted = s.state.emitter_flows[j];
  EXPECT_NEAR(emitted, 4e-3 * std::sqrt(s.Head("J") - 10), 1e-12);
  EXPECT_NEAR(s.Flow("P"), 2e-3 + emitted, 1e-12);
  ExpectPipeLosses(s);
}

// A grid of 20 × 50 junctions, 1 000 nodes and about 2 000 pipes of different sizes, fed from
// two reservoirs at its corners.
struct GridJunction {
  int number;
};
std::ostream& operator<<(std::ostream& out, GridJunction junction) {
  return out << 'J' << junction.number;
}

TEST(NetworkSteady, LargeGridConverges) {
  std::ostringstream text;
  text << "[OPTIONS]\nUNITS LPS\n[RESERVOIRS]\nR1 120\nR2 115\n[JUNCTIONS]\n";
  const int rows = 20, columns = 50;
  auto name = [](int r, int c) { return GridJunction{r * 100 + c}; };
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      text << name(r, c) << ' ' << (r * 7 + c * 3) % 20 << ' ' << 0.1 + (r + c) % 5 * 0.2 << '\n';
    }
  }
  text << "[PIPES]\nS1 R1 " << name(0, 0) << " 100 600 130\nS2 R2 " << name(rows - 1, columns - 1)
       << " 100 600 130\n";
  int pipe = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const int diameter = 150 + (r * c) % 4 * 50;
      if (c + 1 < columns) {
        text << 'P' << ++pipe << ' ' << name(r, c) << ' ' << name(r, c + 1) << " 200 " << diameter
             << " 110\n";
      }
      if (r + 1 < rows) {
        text << 'P' << ++pipe << ' ' << name(r, c) << ' ' << name(r + 1, c) << " 150 " << diameter
             << " 100\n";
      }
    }
  }
  const Solved s = Solve(text.str());
  EXPECT_LE(s.state.relative_flow_change, 1e-8);
  ExpectMassBalance(s);
  ExpectPipeLosses(s, 1e-6);
}

struct SteadyRefusal {
  const char* name;
  const char* text;
  const char* message;
};

class NetworkSteadyRefusals : public ::testing::TestWithParam<SteadyRefusal> {};

TEST_P(NetworkSteadyRefusals, SayWhy) {
  const NetworkModel model = Read(GetParam().text);
  SteadySettings settings;
  settings.max_iterations = 2;
  try {
    SolveSteadyState(model, settings);
    FAIL() << "solved without a refusal";
  } catch (const console::Error& error) {
    EXPECT_THAT(std::string(error.what()), HasSubstr(GetParam().message));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Networks, NetworkSteadyRefusals,
    ::testing::Values(
        SteadyRefusal{"NoFixedHead", "[JUNCTIONS]\nA 0 1\nB 0\n[PIPES]\nP A B 10 100 100\n",
                      "the network has no reservoir or tank: nothing holds its heads"},
        SteadyRefusal{"DisconnectedPart",
                      "[RESERVOIRS]\nR 10\n[JUNCTIONS]\nA 0\nB 0 1\nC 0\n[PIPES]\n"
                      "P1 R A 10 100 100\nP2 A B 10 100 100 0 CLOSED\nP3 B C 10 100 100\n",
                      "junction B: its part of the network reaches no reservoir or tank through "
                      "open links"},
        SteadyRefusal{"NotConverged",
                      "[RESERVOIRS]\nR 10\n[JUNCTIONS]\nA 0 100\n[PIPES]\n"
                      "P1 R A 1000 6 100\nP2 R A 500 8 100\n",
                      "the steady state did not converge in 2 iterations"},
        SteadyRefusal{"BreakerValve",
                      "[RESERVOIRS]\nR 10\n[JUNCTIONS]\nA 0 1\n[VALVES]\nV R A 100 PBV 5\n",
                      "valve V: the steady state does not model pressure breaker valves"},
        SteadyRefusal{"ValveAtReservoir",
                      "[RESERVOIRS]\nR 10\n[JUNCTIONS]\nA 0 1\n[VALVES]\nV A R 100 PRV 5\n"
                      "[PIPES]\nP R A 10 100 100\n",
                      "valve V: node R has its head held already"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NetworkSteady, NonConvergenceNamesTheLinkThatChangedMost) {
  const NetworkModel model = Read(
      "[RESERVOIRS]\nR 10\n[JUNCTIONS]\nA 0 1\nB 0 1\n[PIPES]\nSMALL R A 10 100 100\n"
      "LARGE A B 10 300 100\n");
  SteadySettings settings;
  settings.max_iterations = 1;
  try {
    SolveSteadyState(model, settings);
    FAIL() << "solved in one iteration";
  } catch (const console::Error& error) {
    EXPECT_THAT(std::string(error.what()), HasSubstr("most in link LARGE"));
  }
}

TEST(NetworkSteady, StatesStillChangingAtTheLimitNameTheLink) {
  // A check valve against the higher head closes after the first iteration, whose flows a loose
  // tolerance already accepts.
  const NetworkModel model = Read(
      "[OPTIONS]\nUNITS LPS\n[RESERVOIRS]\nR 40\n[TANKS]\nT 0 50 0 100 10\n"
      "[PIPES]\nCV1 R T 300 150 120 0 CV\n");
  SteadySettings settings;
  settings.max_iterations = 1;
  settings.relative_flow_tolerance = 1e3;
  try {
    SolveSteadyState(model, settings);
    FAIL() << "settled in one iteration";
  } catch (const console::Error& error) {
    EXPECT_EQ(std::string(error.what()),
              "the steady state did not settle in 1 iterations: link CV1 still changed its state");
  }
  settings.max_iterations = 3;
  EXPECT_EQ(SolveSteadyState(model, settings).states[0], LinkState::kClosed);
}

}  // namespace
}  // namespace network
