#include "solver/right_hand_sides.h"

#include <gtest/gtest.h>

#include <cmath>

#include "solver/solver_fixture.h"

namespace solver {
namespace {

TEST(RightHandSidesTest, TheSupplyRisesLinearlyOverTheRiseTimeThenHolds) {
  Pipeline p(1);
  p.m.P100 = 800000;
  struct Case {
    float rise_time;
    float t;
    float supply;
  };
  const Case cases[] = {
      {2, 0, 0},      {2, 1, 400000},  {2, 2, 800000},
      {2, 3, 800000}, {-1, 0, 800000},  // a negative rise time: the full pressure at once
      {0, 0, 800000}, {0, 1, 800000},   // no rise time: a jump, not a division by zero
  };
  for (const Case& c : cases) {
    p.m.PressureRiseTime = c.rise_time;
    EXPECT_EQ(SupplyPressure(p.m, c.t), c.supply) << c.rise_time << " at " << c.t;
    RightHandSides(p.m, c.t, ChosenLanes());
    EXPECT_EQ(p.m.InletPressure[1], c.supply);
  }
}

TEST(RightHandSidesTest, BoundariesAndTheChainHoldWhateverTheFlows) {
  Pipeline p(5);
  p.m.P200 = 123000;
  const float flows[] = {0, 0.01f, -0.02f, 0.03f, 0.03f, 0.05f};
  for (int i = 1; i <= 5; ++i) p.m.StageFlow[i] = flows[i];
  const float node2_before = p.m.OutletPressure[2];
  RightHandSides(p.m, 0.5f, ChosenLanes());
  EXPECT_EQ(p.m.OutletPressure[5], 123000.0f);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(p.m.InletPressure[i + 1], p.m.OutletPressure[i]) << i;
  // Node 2 takes in 0.01 - (-0.02) more than it gives out: its pressure falls.
  EXPECT_LT(p.m.OutletPressure[2], node2_before);
  EXPECT_EQ(p.m.OutletPressure[3], 100000.0f) << "as much flows in as out";
  // One increment: the outflow exceeds the inflow by 0.02 m³/s.
  EXPECT_FLOAT_EQ(p.m.OutletPressure[4], static_cast<float>(100000 - 0.02 * p.m.kws[4]));
}

TEST(RightHandSidesTest, InnerNodesStopAtTheFloorAndNodeOneDoesNot) {
  Pipeline p(3, 0, 20, 0.2f, 0);
  // Both node 1 and node 2 lose far more than they get.
  p.m.StageFlow[1] = 0;
  p.m.StageFlow[2] = 2.0f;
  p.m.StageFlow[3] = 4.0f;
  RightHandSides(p.m, 0, ChosenLanes());
  EXPECT_LT(p.m.OutletPressure[1], -95700.0f);
  EXPECT_EQ(p.m.OutletPressure[2], -95700.0f);
  EXPECT_EQ(p.m.InletPressure[3], -95700.0f);
}

TEST(RightHandSidesTest, ALineInHydrostaticBalanceStaysAtRest) {
  // g·ρ = 1 makes every head a pressure, exactly.
  Pipeline p(4, 0, 20, 0.2f, 0);
  p.m.Gravity = 0.5f;
  p.m.Density = 2;
  p.DeriveCoefficients();
  const float surface = 100;
  for (int i = 1; i <= 4; ++i) {
    p.m.InletElevation[i] = static_cast<float>(3 * (i - 1));
    p.m.OutletElevation[i] = static_cast<float>(3 * i);
    p.m.OutletPressure[i] = surface - p.m.OutletElevation[i];
  }
  p.m.PressureRiseTime = -1;
  p.m.P100 = surface - p.m.InletElevation[1];
  p.m.P200 = p.m.OutletPressure[4];
  RightHandSides(p.m, 0.25f, ChosenLanes());
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(p.m.FlowDerivative[i], 0.0f) << i;
    EXPECT_EQ(p.m.OutletPressure[i], surface - p.m.OutletElevation[i]) << i;
  }
}

TEST(RightHandSidesTest, FrictionOpposesTheFlowAndEveryCallIsAnotherIncrement) {
  Pipeline p(3);
  p.m.StageFlow[1] = 0.02f;
  p.m.StageFlow[2] = -0.01f;
  p.m.StageFlow[3] = 0.01f;
  for (int i = 1; i <= 3; ++i) p.m.SegmentResistance[i] = 50;
  const float before = p.m.OutletPressure[1];
  RightHandSides(p.m, 0, ChosenLanes());
  const float once = p.m.OutletPressure[1];
  EXPECT_GT(p.m.FrictionHeadLoss[1], 0.0f);
  EXPECT_EQ(p.m.FrictionHeadLoss[2], -p.m.FrictionHeadLoss[3]);
  RightHandSides(p.m, 0, ChosenLanes());
  EXPECT_NE(once, before);
  EXPECT_FLOAT_EQ(p.m.OutletPressure[1] - once, once - before);
}

// Every kernel must give each inner node the float of the extended expression, floored, bit for
// bit: for pressures, flows and coefficients over many magnitudes, and for the nodes that the
// double cannot decide. Those are increments that nearly or wholly annul the pressure, a
// pressure of 0 that nothing changes, and an exact tie between two floats. Pipelines of 20 to
// 36 segments put every kind of node in every lane position and in the tail.
TEST(RightHandSidesTest, EveryKernelAdvancesTheNodesAsTheExtendedExpressionDoes) {
  RandomFloats rng(11);
  for (int pipeline = 0; pipeline < 400; ++pipeline) {
    const int n = 20 + pipeline % 17;
    Pipeline p(n);
    for (int i = 1; i <= n; ++i) {
      p.m.StageFlow[i] = rng.EitherSign(rng.LogUniform(1e-6, 10));
      p.m.kws[i] = rng.LogUniform(1e3, 1e9);
      p.m.OutletPressure[i] = rng.EitherSign(rng.LogUniform(1, 1e7));
    }
    for (int i = 2; i <= n - 1; ++i) {
      const float increment =
          static_cast<float>((double{p.m.StageFlow[i + 1]} - p.m.StageFlow[i]) * p.m.kws[i]);
      switch (rng() % 6) {
        case 0: {  // the increment annuls the pressure, or nearly
          const int step = static_cast<int>(rng() % 3);  // toward 0, none, away
          p.m.OutletPressure[i] =
              step == 1 ? increment : std::nextafter(increment, step == 0 ? 0.0f : 2 * increment);
          break;
        }
        case 1:
          p.m.OutletPressure[i] = increment * static_cast<float>(1 + 1e-4 * (rng() % 100));
          break;
        case 2:  // at rest at 0, or at the floor
          p.m.StageFlow[i + 1] = p.m.StageFlow[i];
          p.m.OutletPressure[i] = rng() % 2 ? 0.0f : -95700.0f;
          break;
        case 3: {  // 2^24 − 0.5: halfway between two floats
          p.m.StageFlow[i] = 0;
          p.m.StageFlow[i + 1] = 1;
          p.m.kws[i] = 0.5f;
          p.m.OutletPressure[i] = 16777216.0f;
          break;
        }
        default:
          break;
      }
    }
    pipesurge::SegmentTable<float> expected = p.m.OutletPressure;
    for (int i = 2; i <= n - 1; ++i) {
      const float advanced = AdvancedNodePressure(p.m.OutletPressure[i], p.m.StageFlow[i],
                                                  p.m.StageFlow[i + 1], p.m.kws[i]);
      expected[i] = advanced < -95700.0f ? -95700.0f : advanced;
    }
    for (const Lanes lanes : RunnableLanes()) {
      Pipeline run(n);
      run.m = p.m;
      RightHandSides(run.m, 0, lanes);
      for (int i = 2; i <= n - 1; ++i) {
        ASSERT_EQ(Bits(expected[i]), Bits(run.m.OutletPressure[i]))
            << LanesName(lanes) << ", pipeline " << pipeline << ", node " << i << ": "
            << expected[i] << " against " << run.m.OutletPressure[i];
        ASSERT_EQ(Bits(run.m.OutletPressure[i]), Bits(run.m.InletPressure[i + 1]));
      }
    }
  }
}

}  // namespace
}  // namespace solver
