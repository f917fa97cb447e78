// A network's control valves during the transient: each holds what it controls through a slow
// change of demand, a network of every kind and state stays at its steady state, a reducing
// valve opens fully, shuts against reverse flow and gives way to a closing event, and a stroke
// time lets the held pressure overshoot before the valve catches up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "moc/transient.h"
#include "network/control_valve.h"
#include "network/inp_reader.h"
#include "network/link_laws.h"
#include "network/network_run_fixture.h"
#include "network/steady_state.h"
#include "network/transient_network.h"

namespace network {
namespace {

using testing::NetworkRun;

// Twenty reaches on the shortest pipe: a step of a few hundredths of a second.
std::unique_ptr<NetworkRun> Start(const std::string& text, const TransientOptions& options = {}) {
  return testing::StartNetworkRun(text, options, moc::GridSettings{0.01, 20});
}

// A valve between a reservoir at 100 m and one at 40 m, a short pipe before it and a long one
// after it; VALVE_LINE and J2's demand (after the valve) fill the gaps. A reducing valve of
// 60 m passes about 290 l/s with J1 at about 91 m.
std::string Line(const std::string& valve_line, int j2_demand_lps = 0) {
  return "[OPTIONS]\nUNITS LPS\nHEADLOSS D-W\n[RESERVOIRS]\nR1 100\nR2 40\n[JUNCTIONS]\nJ1 0 0\nJ2 "
         "0 " +
         std::to_string(j2_demand_lps) +
         "\n[PIPES]\nP1 R1 J1 200 300 0.1\nP2 J2 R2 1000 300 0.1\n[VALVES]\n" + valve_line +
         "\n[CURVES]\nC1 0 0\nC1 300 20\n[END]\n";
}

// The junction's demand goes from one flow to another (l/s) in `steps` equal steps, the last
// at start_s + duration_s: slow beside the 0.28 s of a wave's round trip on P1.
std::vector<TransientEvent> Ramp(const std::string& junction, double from_lps, double to_lps,
                                 double start_s, double duration_s, int steps = 20) {
  std::vector<TransientEvent> events;
  for (int k = 1; k <= steps; ++k) {
    events.push_back({TransientEvent::Kind::kDemand, junction, start_s + duration_s * k / steps, 0,
                      (from_lps + (to_lps - from_lps) * k / steps) / 1000});
  }
  return events;
}

TEST(NetworkControlValveTest, EachValveHoldsWhatItControlsThroughASlowDemandChange) {
  struct Case {
    const char* name;
    std::string valve;
    const char* rising;  // the junction whose demand rises
    // What the valve holds, read at every step.
    std::function<double(const NetworkRun&)> held;
    bool holds;  // false: the valve is fixed and what it would control moves
    bool flow_held = false;
  } cases[] = {
      {"reducing valve: the head behind it", "V1 J1 J2 300 PRV 60", "J2",
       [](const NetworkRun& r) { return r.Head("J2"); }, true},
      {"sustaining valve: the head before it", "V1 J1 J2 300 PSV 95", "J1",
       [](const NetworkRun& r) { return r.Head("J1"); }, true},
      {"flow control valve: its flow", "V1 J1 J2 300 FCV 150", "J2",
       [](const NetworkRun& r) { return r.Flow("V1"); }, true, true},
      {"general valve: the loss of its curve at its flow", "V1 J1 J2 300 GPV C1", "J2",
       [](const NetworkRun& r) {
         const double loss = CurveLoss(r.model.links[r.Link("V1")].loss_curve, r.Flow("V1")).head;
         return r.Head("J1") - r.Head("J2") - loss;
       },
       true},
      {"reducing valve fixed open: nothing", "V1 J1 J2 300 PRV 60\n[STATUS]\nV1 OPEN", "J2",
       [](const NetworkRun& r) { return r.Head("J2"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TransientOptions options;
    options.events = Ramp(c.rising, 0, 30, 0.5, 4.5);
    auto run = Start(Line(c.valve), options);
    const double start = c.held(*run);
    const double start_flow = run->Flow("V1");
    ASSERT_GT(start_flow, 0.05);
    double moved = 0;
    run->RunTo(8, [&] { moved = std::max(moved, std::fabs(c.held(*run) - start)); });
    if (c.holds) {
      EXPECT_LT(moved, 1e-6 * std::max(1.0, std::fabs(start)));
    } else {
      EXPECT_GT(moved, 0.5);
    }
    // What it holds, it holds by passing another flow than at the start.
    if (!c.flow_held) {
      EXPECT_GT(std::fabs(run->Flow("V1") - start_flow), 0.005);
    }
  }
}

// Every kind and state of valve on a branch of its own between the two reservoirs: the engine
// starts at the steady state and stays there, with ideal control and with a stroke.
TEST(NetworkControlValveTest, NetworkOfEveryValveStaysAtItsSteadyState) {
  struct Branch {
    std::string valve;  // between A and B
    std::string state;  // the steady state's
  };
  const std::vector<Branch> branches = {
      {"PRV 60", "active"},        {"PSV 130", "active"},
      {"FCV 100", "active"},       {"GPV C1", "open"},
      {"TCV 5", "open"},           {"PRV 140 2", "open"},
      {"PRV 60 2 OPEN", "open"},   {"FCV 100 0 CLOSED", "shut"},
      {"PRV 60 REVERSED", "shut"},  // its flow would run from B to A
  };
  std::string junctions, pipes, valves, statuses;
  std::vector<std::string> ids;
  for (size_t k = 0; k < branches.size(); ++k) {
    const std::string n = std::to_string(k);
    ids.push_back("V" + n);
    std::string valve = branches[k].valve;
    const bool reversed = valve.ends_with(" REVERSED");
    if (reversed) valve.resize(valve.size() - 9);
    junctions += "A" + n + " 0 0\nB" + n + " 0 0\n";
    pipes += "PA" + n + " " + (reversed ? "R2" : "R1") + " A" + n + " 500 300 0.1\n";
    pipes += "PB" + n + " B" + n + " " + (reversed ? "R1" : "R2") + " 500 300 0.1\n";
    if (valve.ends_with(" OPEN") || valve.ends_with(" CLOSED")) {
      const size_t blank = valve.rfind(' ');
      statuses += "V" + n + valve.substr(blank) + "\n";
      valve.resize(blank);
    }
    valves += "V" + n + " A" + n + " B" + n + " 300 " + valve + "\n";
  }
  std::string text = "[OPTIONS]\nUNITS LPS\nHEADLOSS D-W\n[RESERVOIRS]\nR1 150\nR2 40\n";
  for (const auto& [section, lines] : {std::pair{"JUNCTIONS", &junctions},
                                       {"PIPES", &pipes},
                                       {"VALVES", &valves},
                                       {"STATUS", &statuses}}) {
    text += std::string("[") + section + "]\n";
    text += *lines;
  }
  text += "[CURVES]\nC1 0 0\nC1 300 20\n[END]\n";
  for (const double stroke : {0.0, 5.0}) {
    SCOPED_TRACE(stroke);
    TransientOptions options;
    options.control_valve_stroke_s = stroke;
    auto run = Start(text, options);
    for (size_t k = 0; k < branches.size(); ++k) {
      const LinkState state = run->steady.states[run->Link(ids[k])];
      EXPECT_EQ(state == LinkState::kActive   ? "active"
                : state == LinkState::kClosed ? "shut"
                                              : "open",
                branches[k].state)
          << branches[k].valve;
    }
    std::vector<double> start(run->engine->flows().begin(), run->engine->flows().end());
    run->RunTo(5);
    for (size_t s = 0; s < start.size(); ++s) {
      EXPECT_NEAR(run->engine->flows()[s], start[s], 1e-7) << "section " << s;
    }
    for (const Node& node : run->model.nodes) {
      EXPECT_NEAR(run->Head(node.id), run->steady.heads[run->Node(node.id)], 1e-6) << node.id;
    }
  }
}

// The reducing valve of Line: J2 held at 60 m while J1 allows it.
TEST(NetworkControlValveTest, ReducingValveOpensShutsAndGivesWayToAClosingEvent) {
  struct Seen {
    double reversed = -1e9;   // m: the most J2's head rose above J1's
    double largest_flow = 0;  // m³/s, over the run
    // From 2 s on: J2's lowest head and the largest flow through the valve.
    double lowest_late = 1e9, largest_late_flow = 0;
  };
  struct Case {
    const char* name;
    double stroke_s;
    std::vector<TransientEvent> events;
    // At the end of the run, given what was seen over it.
    std::function<void(const NetworkRun&, const Seen&)> at_end;
  } cases[] = {
      {"J1 drawn below the setting: fully open", 0, Ramp("J1", 0, 350, 0.5, 10, 40),
       [](const NetworkRun& r, const Seen&) {
         const auto& valve = dynamic_cast<const ControlValve&>(r.Machine("V1").machine());
         EXPECT_EQ(valve.conductance(), valve.open_conductance());
         EXPECT_GT(r.Flow("V1"), 0);
         EXPECT_LT(r.Head("J2"), 59);
       }},
      {"an inflow at J2 that lifts it above J1: shut", 0, Ramp("J2", 0, -600, 0.5, 5),
       [](const NetworkRun& r, const Seen& seen) {
         EXPECT_EQ(r.Flow("V1"), 0);
         EXPECT_GT(seen.reversed, 10);
       }},
      // Its opening lags, but the check inside it does not.
      {"the same with a stroke of 2 s: shut all the same", 2, Ramp("J2", 0, -600, 0.5, 5),
       [](const NetworkRun& r, const Seen& seen) {
         EXPECT_EQ(r.Flow("V1"), 0);
         EXPECT_GT(seen.reversed, 10);
       }},
      // From the opening it has, so that its flow only falls; J2 then swings below the
      // setting, where the control would open the valve.
      {"closed by an event over a second",
       0,
       {{TransientEvent::Kind::kValve, "V1", 0.5, 1, 0}},
       [](const NetworkRun& r, const Seen& seen) {
         EXPECT_LE(seen.largest_flow, r.steady.flows[r.Link("V1")] + 1e-9);
         EXPECT_LT(seen.lowest_late, 50);
         EXPECT_EQ(seen.largest_late_flow, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TransientOptions options;
    options.events = c.events;
    options.control_valve_stroke_s = c.stroke_s;
    auto run = Start(Line("V1 J1 J2 300 PRV 60 5"), options);
    ASSERT_NEAR(run->Head("J2"), 60, 1e-9);
    double least_flow = 0;
    Seen seen;
    run->RunTo(15, [&] {
      least_flow = std::min(least_flow, run->Flow("V1"));
      seen.largest_flow = std::max(seen.largest_flow, run->Flow("V1"));
      seen.reversed = std::max(seen.reversed, run->Head("J2") - run->Head("J1"));
      if (run->engine->time() >= 2) {
        seen.lowest_late = std::min(seen.lowest_late, run->Head("J2"));
        seen.largest_late_flow = std::max(seen.largest_late_flow, std::fabs(run->Flow("V1")));
      }
    });
    EXPECT_EQ(least_flow, 0) << "a reducing valve passes nothing backwards";
    c.at_end(*run, seen);
  }
}

// J2's demand falls from 100 to 50 l/s over 5 s: the valve must pass that much less. Ideal control
// holds J2 at its setting; a valve that takes 2 s for a full stroke lets it rise first.
TEST(NetworkControlValveTest, StrokeTimeLetsTheDownstreamPressureOvershootBeforeItSettles) {
  struct Case {
    double stroke_s;
    double least_overshoot, most_overshoot;  // m
  } cases[] = {{0, 0, 1e-6}, {2, 3, 1e9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stroke_s);
    TransientOptions options;
    options.control_valve_stroke_s = c.stroke_s;
    options.events = Ramp("J2", 100, 50, 0.5, 5);
    auto run = Start(Line("V1 J1 J2 300 PRV 60 5", 100), options);
    ASSERT_NEAR(run->Head("J2"), 60, 1e-9);
    double highest = 60, late = 0;  // late: the largest departure in the last 5 s
    run->RunTo(30, [&] {
      highest = std::max(highest, run->Head("J2"));
      if (run->engine->time() > 25) late = std::max(late, std::fabs(run->Head("J2") - 60));
    });
    EXPECT_GE(highest - 60, c.least_overshoot);
    EXPECT_LE(highest - 60, c.most_overshoot);
    EXPECT_LE(late, 0.25 * (highest - 60));
  }
}

}  // namespace
}  // namespace network
