// The study scenarios against what theory says of uniform lines: closure laws, the steady start,
// the stability bound and the step, supply histories. Each line is short and each run a second or
// two of model time, so that the sanitizer build runs them too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "console/error.h"
#include "model/study.h"
#include "solver/integrate_transient.h"
#include "solver/solver_fixture.h"
#include "solver/stable_step.h"
#include "solver/steady_start.h"

namespace solver {
namespace {

constexpr double kRho = 1000, kModulus = 2.03e9, kG = 9.81;
// This model's wave speed (the momentum factor 0.975 in mu).
const double kWaveSpeed = std::sqrt(0.975 * kModulus / kRho);

// The extremes at the valve (the last segment's inlet) and at any inner node, and the flows.
class Extremes final : public RunObserver {
 public:
  void AfterStep(const pipesurge::Model& m, float /*step_end_time*/) override {
    const float valve = m.InletPressure[m.SegmentCount];
    valve_max = std::max(valve_max, valve);
    valve_min = std::min(valve_min, valve);
    for (int i = 1; i < m.SegmentCount; ++i) node_min = std::min(node_min, m.OutletPressure[i]);
    for (int i = 1; i <= m.SegmentCount; ++i) {
      flow_max = std::max(flow_max, m.SegmentFlow[i]);
      flow_min = std::min(flow_min, m.SegmentFlow[i]);
    }
  }
  float valve_max = -1e30f, valve_min = 1e30f, node_min = 1e30f;
  float flow_max = -1e30f, flow_min = 1e30f;
};

// A uniform line of n segments of 20 m, bore 0.2 m, a valve fitting (ζ_open) at its end, the
// supply at p100 and the outlet at p200, started from steady flow; its length is 20·n m.
struct ValveLine : Pipeline {
  ValveLine(int n, float end_time, float zeta_open, float p100, float p200 = 100000)
      : Pipeline(n, end_time) {
    m.FittingCount[n] = 1;
    m.FittingDiameter[n][1] = 0.2f;
    m.FittingLossCoefficient[n][1] = zeta_open;
    m.P100 = p100;
    m.P200 = p200;
  }
  double Length() const { return 20.0 * m.SegmentCount; }
  double RoundTrip() const { return 2 * Length() / kWaveSpeed; }  // 2L/a
  Extremes Run(const pipesurge::ValveLaw* valve = nullptr) {
    if (valve != nullptr) law = *valve;
    if (valve != nullptr) {
      law.open_loss = m.FittingLossCoefficient[m.SegmentCount][1];
      law.FindShutTime();
      m.Valve = &law;
    }
    StartFromSteadyFlow(m);
    Extremes extremes;
    IntegrateTransient(m, m.ModelTime, m.SegmentCount, &extremes);
    return extremes;
  }
  pipesurge::ValveLaw law;
};

pipesurge::ValveLaw Stroke(double start, double stroke, double shape = 1,
                           double final_opening = 0) {
  pipesurge::ValveLaw law;
  law.start = start;
  law.stroke = stroke;
  law.shape = shape;
  law.final_opening = final_opening;
  return law;
}

TEST(StudyPhysicsTest, AShortStrokeGivesTheInstantSurgeAndLongerStrokesNoHigherOne) {
  constexpr int n = 20;  // 400 m: 2L/a = 0.57 s
  const float end = 1.6f;
  ValveLine instant(n, end, 0.2f, 200000);
  instant.m.ValveClosingTime = 0.1f;
  const float instant_max = instant.Run().valve_max;

  float previous = instant_max;
  for (const double share : {0.05, 0.5, 1.0, 2.0}) {  // strokes as shares of 2L/a
    ValveLine line(n, end, 0.2f, 200000);
    line.m.ValveClosingTime = 0.1f;
    const pipesurge::ValveLaw law = Stroke(0.1, share * line.RoundTrip());
    const float highest = line.Run(&law).valve_max;
    if (share == 0.05) {
      EXPECT_NEAR((highest - line.m.P200) / (instant_max - line.m.P200), 1.0, 0.1);
    }
    EXPECT_LE(highest, previous * 1.0001f) << "stroke " << share << "·2L/a";
    previous = highest;
  }
}

// The rise while the valve closes. Once its loss reaches the shut valve's 100000 the opening
// no longer throttles, and the flow left then (√(2g·H/100000), some 3 cm/s) is stopped at once
// when the valve is shut: a Joukowsky step of its own on top, which rigid-column theory, with its
// orifice closing to nothing, does not have.
class RiseBeforeShut final : public RunObserver {
 public:
  explicit RiseBeforeShut(double shut_time) : shut_time_(shut_time) {}
  void AfterStep(const pipesurge::Model& m, float step_end_time) override {
    if (step_end_time < shut_time_) highest = std::max(highest, m.InletPressure[m.SegmentCount]);
  }
  float highest = -1e30f;

 private:
  double shut_time_;
};

TEST(StudyPhysicsTest, ASlowClosureOfAThrottlingValveGivesTheRigidColumnRise) {
  constexpr int n = 10;  // 200 m
  // The valve takes nearly all of the head: a smooth pipe, whose friction the closure would give
  // back to the valve as a rise of its own, and a large open loss.
  for (const float zeta_open : {300.0f, 1000.0f}) {
    ValveLine line(n, 0, zeta_open, 600000);
    for (int i = 1; i <= n; ++i) line.m.PieceRoughness[i][1] = 1e-6f;
    StartFromSteadyFlow(line.m);
    const double area = 0.2 * 0.2 * 3.1416 / 4;
    const double v0 = line.m.SegmentFlow[n] / area;
    const float valve_steady = line.m.InletPressure[n];
    const double h0 = (double{valve_steady} - line.m.P200) / (kRho * kG);
    ASSERT_GT(h0, 0.8 * (600000 - 100000) / (kRho * kG)) << "the valve takes most of the head";

    const double closure = 10 * line.RoundTrip();
    line.m.RunSetting[2] = static_cast<float>(closure + 0.2);
    line.m.ValveClosingTime = 0.1f;
    pipesurge::ValveLaw law = Stroke(0.1, closure);
    law.open_loss = zeta_open;
    law.FindShutTime();
    line.m.Valve = &law;
    RiseBeforeShut rise(law.shut_time);
    IntegrateTransient(line.m, line.m.ModelTime, line.m.SegmentCount, &rise);

    const double k = line.Length() * v0 / (kG * h0 * closure);
    const double theory = k / 2 * (k + std::sqrt(k * k + 4));
    const double measured = (double{rise.highest} - valve_steady) / (kRho * kG) / h0;
    EXPECT_NEAR(measured / theory, 1.0, 0.15) << "ζ_open " << zeta_open << ", k " << k;
  }
}

// The steady flow of a rising line by Darcy-Weisbach with the friction factors of the model
// (Blasius, Altshul), found by fixed-point iteration on the velocity.
double SteadyFlowByHand(double head, double length, double d, double roughness, double zeta,
                        double nu) {
  const double area = d * d * 3.1416 / 4;
  double v = 1;
  for (int k = 0; k < 200; ++k) {
    const double re = v * d / nu;
    const double lambda = re <= 2320 ? 64 / re
                          : re <= 20 * d / roughness
                              ? 0.316 / std::pow(re, 0.25)
                              : 0.11 * std::pow(roughness / d + 68 / re, 0.25);
    v = std::sqrt(2 * kG * head / (lambda * length / d + zeta + 150 / re));
  }
  return v * area;
}

TEST(StudyPhysicsTest, ASteadyStartHoldsItsFlowAndBalancesTheLine) {
  constexpr int n = 10;
  ValveLine line(n, 1.0f, 3.0f, 400000);
  for (int i = 1; i <= n; ++i) {  // a rise of 0.5 m a segment
    line.m.InletElevation[i] = static_cast<float>(0.5 * (i - 1));
    line.m.OutletElevation[i] = static_cast<float>(0.5 * i);
  }
  const Extremes extremes = line.Run();
  const double flow = line.m.SegmentFlow[1];
  EXPECT_LT((extremes.flow_max - extremes.flow_min) / flow, 0.001);
  const double head = (400000.0 - 100000) / (kRho * kG) - 0.5 * n;
  const double by_hand = SteadyFlowByHand(head, 20.0 * n, 0.2, 0.0001, 3.0, 1e-6);
  EXPECT_NEAR(flow / by_hand, 1.0, 0.005);
}

TEST(StudyPhysicsTest, NoSteadyFlowWhenTheGradeLineWouldFallBelowTheFloor) {
  ValveLine line(4, 0, 0.2f, 200000);
  line.m.OutletElevation[1] = line.m.InletElevation[2] = 30;  // a hump 30 m high
  line.m.OutletElevation[2] = line.m.InletElevation[3] = 0;
  EXPECT_THROW(StartFromSteadyFlow(line.m), console::Error);
}

TEST(StudyPhysicsTest, TheStepBoundIsWhereTheHighestModeStartsToGrow) {
  constexpr int n = 10;
  ValveLine probe(n, 0, 0.2f, 200000);
  const double bound = WaveStableStep(probe.m);
  // A uniform line: 1.93·L/a with L the segment length and a = √(E/ρ).
  EXPECT_NEAR(bound / (20 / std::sqrt(kModulus / kRho)), 1.93, 0.01);
  for (const double share : {0.97, 1.1}) {
    ValveLine line(n, 0, 0.2f, 200000);
    line.m.RunSetting[3] = static_cast<float>(share * bound);
    line.m.RunSetting[2] = static_cast<float>(3000 * share * bound);
    line.DeriveCoefficients();
    // From rest, the supply's jump excites every mode; the valve stays open, as a shut valve's
    // loss would make the flow equation stiff at this step.
    Extremes e;
    IntegrateTransient(line.m, line.m.ModelTime, line.m.SegmentCount, &e);
    // The supply's jump of 100 kPa at most doubles at the valve; the floor at the nodes keeps a
    // growing mode from running away to infinity, but not from reaching megapascals.
    if (share < 1) {
      EXPECT_LT(e.valve_max, 400000) << "stable below the bound";
    } else {
      EXPECT_GT(e.valve_max, 2000000) << "growing above the bound";
    }
  }
}

TEST(StudyPhysicsTest, HalvingTheStepHardlyMovesTheExtremesAtTheValve) {
  std::vector<Extremes> runs;
  for (const double step : {0.0001, 0.00005}) {
    ValveLine line(10, 0.8f, 0.2f, 200000);
    line.m.RunSetting[3] = static_cast<float>(step);
    line.DeriveCoefficients();
    line.m.ValveClosingTime = 0.1f;
    runs.push_back(line.Run());
  }
  EXPECT_NEAR(runs[1].valve_max / runs[0].valve_max, 1.0, 0.01);
  EXPECT_NEAR(runs[1].valve_min / runs[0].valve_min, 1.0, 0.01);
}

TEST(StudyPhysicsTest, ASupplyTableOfTheRiseLawReproducesTheRiseLawRun) {
  std::vector<Extremes> runs;
  std::vector<float> flows;
  pipesurge::TimeTable rise;
  rise.time = {0, 0.3};
  rise.value = {0, 300000};
  for (const bool table : {false, true}) {
    Pipeline line(10, 1.0f);
    line.m.P100 = 300000;
    line.m.PressureRiseTime = 0.3f;
    line.m.ValveClosingTime = 0.6f;
    if (table) line.m.SupplyHistory = &rise;
    Extremes extremes;
    IntegrateTransient(line.m, line.m.ModelTime, line.m.SegmentCount, &extremes);
    runs.push_back(extremes);
    flows.push_back(line.m.SegmentFlow[1]);
  }
  EXPECT_NEAR(runs[1].valve_max / runs[0].valve_max, 1.0, 1e-4);
  EXPECT_NEAR(runs[1].valve_min / runs[0].valve_min, 1.0, 1e-4);
  EXPECT_NEAR(flows[1] / flows[0], 1.0, 1e-3);
}

TEST(StudyPhysicsTest, APumpTripOnALineWithAHighPointDrivesNodesToTheFloor) {
  constexpr int n = 20;
  ValveLine line(n, 1.5f, 0.2f, 400000);
  for (int i = 1; i <= n; ++i) {  // up 2 m a segment to the middle, then down
    const auto height = [](int node) { return static_cast<float>(2 * std::min(node, n - node)); };
    line.m.InletElevation[i] = height(i - 1);
    line.m.OutletElevation[i] = height(i);
  }
  pipesurge::TimeTable trip;  // the pump runs, then stops within 50 ms
  trip.time = {0, 0.1, 0.15};
  trip.value = {400000, 400000, 0};
  line.m.SupplyHistory = &trip;
  const Extremes extremes = line.Run();
  EXPECT_EQ(extremes.node_min, -95700.0f);
}

}  // namespace
}  // namespace solver
