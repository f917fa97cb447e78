#include "study/run_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "solver/integrate_transient.h"
#include "solver/solver_fixture.h"
#include "study/summary_text.h"

namespace study {
namespace {

using solver::Pipeline;

// The figures of a run of the pipeline, with the envelope that followed it.
RunFigures FiguresOfRun(Pipeline& p) {
  Envelope envelope;
  solver::IntegrateTransient(p.m, p.m.ModelTime, p.m.SegmentCount, &envelope);
  return ComputeRunFigures(p.m, envelope, std::nullopt);
}

// Node i of 20 segments of 20 m: at rest under a supply level of 10.2 m (100 kPa), with a hill
// of 30 m over nodes 6 … 14 whose top stands far above the grade line.
void MakeHilly(Pipeline& p) {
  const int n = p.m.SegmentCount;
  auto elevation = [](int node) {
    return node < 5 || node > 15 ? 0.0f : 30.0f - 6 * std::abs(node - 10);
  };
  for (int i = 1; i <= n; ++i) {
    p.m.InletElevation[i] = elevation(i - 1);
    p.m.OutletElevation[i] = elevation(i);
    p.m.OutletPressure[i] = static_cast<float>(100000 - 9810.0 * elevation(i));
    p.m.InletPressure[i] = static_cast<float>(100000 - 9810.0 * elevation(i - 1));
  }
  p.m.P100 = 100000;
  p.m.P200 = 100000;
}

TEST(RunFiguresTest, AHillAboveTheGradeLineReachesTheFloorAtOnce) {
  Pipeline p(20, 0.02f);
  MakeHilly(p);
  p.m.ValveClosingTime = 0.01f;
  const RunFigures f = FiguresOfRun(p);
  // Nodes 9 … 11 stand 24 … 30 m high: 135 … 194 kPa below the atmosphere at rest; the top
  // stays at the floor while the column drains.
  ASSERT_FALSE(f.floor.nodes.empty());
  EXPECT_LE(f.floor.nodes.front(), 10);
  EXPECT_GE(f.floor.nodes.back(), 10);
  EXPECT_EQ(f.floor.chainage_from, 20.0 * f.floor.nodes.front());
  EXPECT_EQ(f.floor.chainage_to, 20.0 * f.floor.nodes.back());
  EXPECT_EQ(f.floor.first_time, p.m.RunSetting[3]);  // the first step
  EXPECT_GT(f.floor.last_time, f.floor.first_time);
  EXPECT_EQ(f.lowest.pressure, -95700);
  EXPECT_FALSE(f.node1_below_floor);
  EXPECT_FALSE(f.valve_open_at_end);
  EXPECT_EQ(f.WarningCount(), 1);
  const std::string text = SummaryText(f, 20);
  EXPECT_EQ(text.rfind("WARNING: pressure fell to -95.7 kPa", 0), 0u) << text;
}

TEST(RunFiguresTest, AGentleRunWarnsOfNothingAndMeasuresTheLine) {
  // 20 m: the supply's wave reaches the valve in 15 ms, and the valve stops the flow at 30 ms.
  Pipeline p(10, 0.05f, 2);
  p.m.P100 = 110000;
  p.m.ValveClosingTime = 0.03f;
  const RunFigures f = FiguresOfRun(p);
  EXPECT_EQ(f.WarningCount(), 0);
  EXPECT_TRUE(f.floor.nodes.empty());
  EXPECT_EQ(f.length, 20);
  const double a = std::sqrt(0.975 * 2.03e9 / 1000);
  EXPECT_NEAR(f.wave_speed, a, 1e-9 * a);
  EXPECT_NEAR(f.reflection_time, 40 / a, 1e-12);
  ASSERT_TRUE(f.closing);
  EXPECT_GT(f.closing->flow, 0);
  EXPECT_NEAR(f.closing->velocity, f.closing->flow / (0.2 * 0.2 * 3.14 / 4),
              1e-6 * f.closing->velocity);
  EXPECT_EQ(SummaryText(f, 10).find("WARNING"), std::string::npos);
}

TEST(RunFiguresTest, TheSurgeAtTheValveIsJoukowskysWithTheModelsImpedance) {
  // Steady flow of 1 m/s stopped at 0.1 s; the run ends before the supply's reflection is back.
  const int n = 50;
  Pipeline p(n, 0.1f + 0.9f * 2 * 1000 / 1407);
  p.m.FittingCount[n] = 1;
  p.m.FittingDiameter[n][1] = 0.2f;
  const float flow = static_cast<float>(0.2 * 0.2 * 3.14 / 4);
  for (int i = 1; i <= n; ++i) p.m.SegmentFlow[i] = p.m.StageFlow[i] = flow;
  p.FrictionLosses(0.0f);
  double pressure = 1e6;
  p.m.P100 = static_cast<float>(pressure);
  for (int i = 1; i <= n; ++i) {
    pressure -= 9.81 * 1000 * p.m.SegmentResistance[i] * flow * flow;
    p.m.OutletPressure[i] = static_cast<float>(pressure);
  }
  p.m.P200 = p.m.OutletPressure[n];
  p.m.ValveClosingTime = 0.1f;
  const float steady_inlet = p.m.OutletPressure[n - 1];
  const RunFigures f = FiguresOfRun(p);
  ASSERT_TRUE(f.closing);
  EXPECT_NEAR(f.closing->velocity, 1.0, 0.01);
  EXPECT_NEAR(f.closing->pressure_before, steady_inlet, 1000);
  EXPECT_NEAR(f.closing->joukowsky, 1000 * f.wave_speed * f.closing->velocity, 1e-6);
  // The model's impedance is ρ·a/0.975, 2.6 % above ρ·a; the scheme's front overshoots a little.
  EXPECT_GT(f.closing->surge / f.closing->joukowsky, 1.0);
  EXPECT_LT(f.closing->surge / f.closing->joukowsky, 1.15);
}

TEST(RunFiguresTest, AValveClosedAfterTheRunOrFromTheStart) {
  Pipeline late(3, 0.01f);
  late.m.ValveClosingTime = 0.5f;
  const RunFigures f = FiguresOfRun(late);
  EXPECT_TRUE(f.valve_open_at_end);
  EXPECT_FALSE(f.closing);
  EXPECT_EQ(f.WarningCount(), 1);
  EXPECT_NE(SummaryText(f, 3).find("WARNING: the valve is not closed"), std::string::npos);

  Pipeline shut(3, 0.01f);
  shut.m.ValveClosingTime = -1;
  const RunFigures g = FiguresOfRun(shut);
  EXPECT_FALSE(g.valve_open_at_end);
  EXPECT_FALSE(g.closing);  // no open flow to stop
  EXPECT_EQ(g.WarningCount(), 0);
}

// A valve table runs from time 0 whatever the closing time says: its closing begins where its
// openings start to fall without a pause to the shut (or to the last row of a table that never
// shuts), and a closing time after the run is then no warning.
TEST(RunFiguresTest, AValveTableClosesWhereItsOpeningsStartTheirLastFall) {
  const struct {
    const char* name;
    std::vector<double> times, openings;
    double start;
  } cases[] = {
      {"held open, then shut", {0, 0.004, 0.006}, {1, 1, 0}, 0.004},
      {"a pause half open", {0, 0.002, 0.003, 0.006}, {1, 0.5, 0.5, 0}, 0.003},
      {"shut early, rows of 0 after", {0, 0.004, 0.005, 0.008}, {1, 1, 0, 0}, 0.004},
      {"falling from the start", {0, 0.002}, {1, 0}, 0},
      {"never shut", {0, 0.004, 0.006}, {1, 1, 0.2}, 0.004},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pipeline p(3, 0.01f);
    p.m.ValveClosingTime = 0.5f;  // unused by the table, after the run
    pipesurge::ValveLaw law;
    law.table = {c.times, c.openings};
    law.FindShutTime();
    p.m.Valve = &law;
    EXPECT_EQ(ClosureStart(p.m), c.start);
    const RunFigures f = FiguresOfRun(p);
    EXPECT_EQ(f.closing_time, static_cast<float>(c.start));
    EXPECT_FALSE(f.valve_open_at_end);
    EXPECT_EQ(f.closing.has_value(), c.start > 0);
  }
  Pipeline stroke(3, 0.01f);
  stroke.m.ValveClosingTime = 0.003f;
  pipesurge::ValveLaw law;
  law.start = 0.003;
  law.stroke = 0.002;
  law.FindShutTime();
  stroke.m.Valve = &law;
  EXPECT_EQ(ClosureStart(stroke.m), 0.003f);
}

// The envelope of one step with these node pressures, over the fixture's 20 m segments.
struct HandEnvelope {
  Pipeline p{4};
  Envelope envelope;
  explicit HandEnvelope(std::initializer_list<float> pressures) {
    p.m.ValveClosingTime = 0.1f;
    int i = 1;
    for (const float pressure : pressures) p.m.OutletPressure[i++] = pressure;
    envelope.AfterStep(p.m, 0.5f);
  }
};

TEST(RunFiguresTest, NodeOneHasNoFloorAndIsWarnedOfBelowIt) {
  const HandEnvelope hand({-243000, -95700, 1000, 0});
  const RunFigures f = ComputeRunFigures(hand.p.m, hand.envelope, std::nullopt);
  ASSERT_TRUE(f.node1_below_floor);
  EXPECT_EQ(*f.node1_below_floor, -243000);
  EXPECT_EQ(f.floor.nodes, std::vector<int>{2});
  EXPECT_EQ(f.lowest.node, 1);
  EXPECT_EQ(f.WarningCount(), 2);
}

TEST(RunFiguresTest, TheRatingNamesEveryNodeAboveItAndTheMargin) {
  // Nodes 2 and 3 above 1600 kPa; the highest, node 3 at 1712.5 kPa, 60 m from the inlet.
  const HandEnvelope hand({1500000, 1650000, 1712500, 1600000});
  const RunFigures over = ComputeRunFigures(hand.p.m, hand.envelope, 1.6e6);
  ASSERT_TRUE(over.rating);
  EXPECT_EQ(over.rating->nodes_above, (std::vector<int>{2, 3}));  // node 4 at it is not above
  EXPECT_EQ(over.rating->margin, -112500);
  EXPECT_EQ(over.highest.node, 3);
  EXPECT_EQ(over.highest.chainage, 60);
  EXPECT_NE(SummaryText(over, 4).find("at 2 nodes: 2–3; excess 112.5 kPa"), std::string::npos)
      << SummaryText(over, 4);

  const RunFigures under = ComputeRunFigures(hand.p.m, hand.envelope, 2.5e6);
  EXPECT_TRUE(under.rating->nodes_above.empty());
  EXPECT_EQ(under.rating->margin, 787500);
  EXPECT_EQ(under.WarningCount(), 0);
  EXPECT_NE(SummaryText(under, 4).find("margin to the rating of 2500.0 kPa: 787.5 kPa"),
            std::string::npos);
}

TEST(NodeRangesTest, RunsOfNodesAreJoined) {
  EXPECT_EQ(NodeRanges({}), "");
  EXPECT_EQ(NodeRanges({7}), "7");
  EXPECT_EQ(NodeRanges({2, 3, 4, 9, 11, 12}), "2–4, 9, 11–12");
}

TEST(SummaryTextTest, CavityWarningsReadAsAnEngineerWritesThem) {
  struct Case {
    double chainage, most_volume, collapsed, pressure;
    const char* expected;
    int side = -1;
  };
  const Case cases[] = {
      {1180, 0.31, 14.2, 4.12e6,
       "cavity at 1 180 m: 0.31 m³ at most, collapsed at 14.2 s, 4 120 kPa after the collapse"},
      {37.2, 1.25194e-6, 0.121626, 1.0607e6,
       "cavity at 37 m: 1.25e-06 m³ at most, collapsed at 0.122 s, 1 061 kPa after the collapse"},
      {999.6, 12.0, 100, 999.4e3,
       "cavity at 1 000 m: 12 m³ at most, collapsed at 100 s, 999 kPa after the collapse"},
      {1234567, 0.5, 7, -12.3e3,
       "cavity at 1 234 567 m: 0.5 m³ at most, collapsed at 7 s, -12 kPa after the collapse"},
      // The two sides of a device in line share its chainage.
      {300, 0.0344, 2.06, 1.666e6,
       "cavity at 300 m, downstream of the device in line: 0.0344 m³ at most, collapsed at "
       "2.06 s, 1 666 kPa after the collapse",
       1},
      {300, 0.02, 3, 1.2e6,
       "cavity at 300 m, upstream of the device in line: 0.02 m³ at most, collapsed at 3 s, "
       "1 200 kPa after the collapse",
       0},
  };
  for (const Case& c : cases) {
    CavityFigures cavity;
    cavity.chainage = c.chainage;
    cavity.most_volume = c.most_volume;
    cavity.collapsed = c.collapsed;
    cavity.pressure_after_collapse = c.pressure;
    cavity.side = c.side;
    EXPECT_EQ(CavityWarning(cavity), c.expected);
  }
  CavityFigures open;
  open.chainage = 250;
  open.most_volume = 0.004;
  open.opened = 3.5;
  EXPECT_EQ(CavityWarning(open),
            "cavity at 250 m: 0.004 m³ at most, opened at 3.5 s and still open at the end");
  open.side = 1;
  EXPECT_EQ(CavityWarning(open),
            "cavity at 250 m, downstream of the device in line: 0.004 m³ at most, opened at "
            "3.5 s and still open at the end");
}

}  // namespace
}  // namespace study
