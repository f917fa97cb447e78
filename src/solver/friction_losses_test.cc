#include "solver/friction_losses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "solver/solver_fixture.h"

namespace solver {
namespace {

// S from the closed form, in double: 8/(3.14·9.81·3.14) · (Σ λ L/d⁵ + Σ (ζ + 150/Re)/D⁴). The
// stored intermediate values make the real S differ from it by rounding only.
double ClosedFormS(double lambda, double length, double d, double fittings_sum = 0) {
  return 8 / (3.14 * 9.81 * 3.14) * (lambda * length / std::pow(d, 5) + fittings_sum);
}

double Blasius(double re) { return 0.316 / std::pow(re, 0.25); }
double Altshul(double re, double relative_roughness) {
  return 0.11 * std::pow(relative_roughness + 68 / re, 0.25);
}

float S(Pipeline& p, float flow, float stage_time = 0) {
  p.m.StageFlow[1] = flow;
  p.FrictionLosses(stage_time);
  return p.m.SegmentResistance[1];
}

// The stored Reynolds number of a pipe at rest (velocity at its floor 0.0001 m/s).
float ReynoldsAtRest(const Pipeline& p) {
  const pipesurge::Ext v = static_cast<float>(0.0001);
  return static_cast<float>(pipesurge::Ext{p.m.PieceDiameter[1][1]} * v / p.m.KinematicViscosity);
}

// A viscosity that gives the pipe at rest exactly the Reynolds number `re`.
void SetReynoldsAtRest(Pipeline& p, float re) {
  float nu = static_cast<float>(0.2 * 0.0001 / re);
  p.m.KinematicViscosity = nu;
  for (int tries = 0; ReynoldsAtRest(p) != re && tries < 64; ++tries) {
    nu = std::nextafter(nu, ReynoldsAtRest(p) > re ? 1.0f : 0.0f);
    p.m.KinematicViscosity = nu;
  }
  ASSERT_EQ(ReynoldsAtRest(p), re);
}

TEST(FrictionLossesTest, APipeAtRestHasAFiniteLaminarResistanceAndFittingsAtRe1) {
  Pipeline p(1);
  p.m.FittingCount[1] = 2;
  p.m.FittingLossCoefficient[1][1] = 0.5f;
  p.m.FittingDiameter[1][1] = 0.2f;
  p.m.FittingLossCoefficient[1][2] = 2.0f;
  p.m.FittingDiameter[1][2] = 0.1f;
  const double re = 0.2 * 0.0001 / 1e-6;  // 20: laminar
  const double fittings = (0.5 + 150) / std::pow(0.2, 4) + (2.0 + 150) / std::pow(0.1, 4);
  const float s = S(p, 0.0f);
  EXPECT_TRUE(std::isfinite(s));
  EXPECT_NEAR(s / ClosedFormS(64 / re, 20, 0.2, fittings), 1.0, 1e-5);
}

TEST(FrictionLossesTest, TheResistanceDependsOnTheSizeOfTheFlowNotItsDirection) {
  Pipeline p(1);
  p.m.FittingCount[1] = 1;
  p.m.FittingLossCoefficient[1][1] = 0.3f;
  p.m.FittingDiameter[1][1] = 0.15f;
  for (const float q : {1e-7f, 1e-4f, 0.003f, 0.05f, 0.4f}) {
    EXPECT_EQ(S(p, q), S(p, -q)) << q;
  }
}

TEST(FrictionLossesTest, OnePieceWithoutFittingsFollowsTheClosedForm) {
  Pipeline p(1);
  const double area = 0.2 * 0.2 * 3.1416 / 4;
  const double re_lim = 0.2 / 0.0001 * 20;
  for (const double q : {0.00002, 0.002, 0.05, 0.3}) {
    const double re = 0.2 * (q / area) / 1e-6;
    const double lambda = re <= 2320 ? 64 / re : re <= re_lim ? Blasius(re) : Altshul(re, 0.0005);
    EXPECT_NEAR(S(p, static_cast<float>(q)) / ClosedFormS(lambda, 20, 0.2), 1.0, 1e-5) << q;
  }
}

TEST(FrictionLossesTest, EachBoundaryBelongsToTheLowerRegime) {
  struct Case {
    const char* name;
    float reynolds;
    float relative_roughness;  // Δ/d; 0 for the default pipe
    double (*lambda)(double re, double relative_roughness);
  };
  const Case cases[] = {
      {"2320 is laminar", 2320.0f, 0, [](double re, double) { return 64 / re; }},
      {"just above 2320 is Blasius", std::nextafter(2320.0f, 1e9f), 0,
       [](double re, double) { return Blasius(re); }},
      {"Re_lim itself is Blasius", 5000.0f, 0.004f, [](double re, double) { return Blasius(re); }},
      {"above Re_lim is Altshul", 6000.0f, 0.004f, Altshul},
      {"a rough pipe goes from laminar to Altshul", 2400.0f, 0.01f, Altshul},
  };
  for (const Case& c : cases) {
    Pipeline p(1);
    SetReynoldsAtRest(p, c.reynolds);
    double relative_roughness = 0.0001 / 0.2;
    if (c.relative_roughness != 0) {
      float roughness = static_cast<float>(0.2 * c.relative_roughness);
      // For Re_lim itself: the roughness at which (d/Δ)·20 is stored as exactly 5000.
      auto re_lim = [&] { return static_cast<float>(pipesurge::Ext{0.2f} / roughness * 20.0); };
      for (int tries = 0; c.reynolds == 5000.0f && re_lim() != 5000.0f && tries < 64; ++tries) {
        roughness = std::nextafter(roughness, re_lim() > 5000.0f ? 1.0f : 0.0f);
      }
      if (c.reynolds == 5000.0f) {
        ASSERT_EQ(re_lim(), 5000.0f);
      }
      p.m.PieceRoughness[1][1] = roughness;
      relative_roughness = roughness / 0.2;
    }
    const double expected = ClosedFormS(c.lambda(c.reynolds, relative_roughness), 20, 0.2);
    EXPECT_NEAR(S(p, 0.0f) / expected, 1.0, 1e-5) << c.name;
  }
}

TEST(FrictionLossesTest, TheValveClosesAtItsTimeOnlyInTheLastSegment) {
  Pipeline p(2);
  for (int i = 1; i <= 2; ++i) {
    p.m.FittingCount[i] = 2;
    p.m.FittingLossCoefficient[i][1] = 0.5f;
    p.m.FittingDiameter[i][1] = 0.2f;
    p.m.FittingLossCoefficient[i][2] = 0.2f;  // the valve, in segment 2
    p.m.FittingDiameter[i][2] = 0.2f;
  }
  p.m.ValveClosingTime = 0.5f;
  p.m.StageFlow[1] = p.m.StageFlow[2] = 0.03f;

  p.FrictionLosses(std::nextafter(0.5f, 0.0f));
  EXPECT_EQ(p.m.FittingLossCoefficient[2][2], 0.2f);
  const float open = p.m.SegmentResistance[2];
  EXPECT_EQ(p.m.SegmentResistance[1], open);

  p.FrictionLosses(0.5f);  // equality closes, and this very pass sees the closed valve
  EXPECT_EQ(p.m.FittingLossCoefficient[2][2], 100000.0f);
  EXPECT_EQ(p.m.FittingLossCoefficient[2][1], 0.5f);
  EXPECT_EQ(p.m.FittingLossCoefficient[1][2], 0.2f);
  EXPECT_GT(p.m.SegmentResistance[2], 1000 * open);
  EXPECT_EQ(p.m.SegmentResistance[1], open);

  Pipeline bare(2);  // no fittings at the end: nothing to close
  bare.m.ValveClosingTime = 0;
  bare.FrictionLosses(1.0f);
  EXPECT_EQ(bare.m.FittingLossCoefficient[2][0], 0.0f);
  EXPECT_EQ(bare.m.SegmentResistance[2], bare.m.SegmentResistance[1]);
}

}  // namespace
}  // namespace solver

namespace solver {
namespace {

// The quick path takes each float from a double approximation only where that is certain to
// give the extended expression's float; tables whose every segment takes the extended
// expressions give the floats of those expressions themselves. Every kernel this processor runs
// must give the same resistances, bit for bit, for random pipes, fittings, liquids and flows over
// many magnitudes: with the quick path everywhere, and with segments taking the extended
// expressions among quick ones in every lane position. Some flows are 0, which no double
// decides: those lanes fall back on their own.
TEST(FrictionLossesTest, EveryKernelGivesTheFloatsOfTheExtendedExpressions) {
  std::mt19937_64 rng(7);
  auto log_uniform = [&](double low, double high) {
    return static_cast<float>(low *
                              std::pow(high / low, std::uniform_real_distribution<>(0, 1)(rng)));
  };
  const std::vector<Lanes> kernels = RunnableLanes();
  for (int pipeline = 0; pipeline < 200; ++pipeline) {
    Pipeline p(100);
    p.m.KinematicViscosity = log_uniform(1e-8, 1e-3);
    for (int i = 1; i <= 100; ++i) {
      p.m.PieceCount[i] = static_cast<int16_t>(1 + rng() % 5);
      p.m.ReferencePiece[i] = static_cast<int16_t>(1 + rng() % p.m.PieceCount[i]);
      for (int k = 1; k <= p.m.PieceCount[i]; ++k) {
        p.m.PieceLength[i][k] = log_uniform(0.01, 500);
        p.m.PieceDiameter[i][k] = log_uniform(0.005, 3);
        p.m.PieceRoughness[i][k] = log_uniform(1e-7, 0.05);
      }
      p.m.FittingCount[i] = static_cast<int16_t>(rng() % 6);
      for (int j = 1; j <= p.m.FittingCount[i]; ++j) {
        p.m.FittingLossCoefficient[i][j] = log_uniform(0.01, 1e5);
        p.m.FittingDiameter[i][j] = log_uniform(0.005, 3);
      }
    }
    auto extended = PrepareFrictionTables(p.m, 100, Lanes::kScalar);
    for (int i = 1; i <= 100; ++i) TakeExtendedExpressions(*extended, i);
    std::vector<std::unique_ptr<FrictionTables>> candidates;
    for (const Lanes lanes : kernels) {
      candidates.push_back(PrepareFrictionTables(p.m, 100, lanes));
      candidates.push_back(PrepareFrictionTables(p.m, 100, lanes));
      for (int i = 1 + pipeline % 3; i <= 100; i += 3)
        TakeExtendedExpressions(*candidates.back(), i);
    }
    FrictionWork work;
    for (int stage = 0; stage < 20; ++stage) {
      for (int i = 1; i <= 100; ++i) {
        const float flow = rng() % 10 == 0 ? 0.0f : log_uniform(1e-9, 20);
        p.m.StageFlow[i] = rng() % 2 ? flow : -flow;
      }
      FrictionLosses(p.m, *extended, work, 0);
      const pipesurge::SegmentTable<float> expected = p.m.SegmentResistance;
      for (const auto& candidate : candidates) {
        p.m.SegmentResistance = {};
        FrictionLosses(p.m, *candidate, work, 0);
        for (int i = 1; i <= 100; ++i) {
          ASSERT_EQ(expected[i], p.m.SegmentResistance[i])
              << LanesName(candidate->lanes) << ", pipeline " << pipeline << ", segment " << i
              << ", flow " << p.m.StageFlow[i];
        }
      }
    }
  }
}

// The kernels form 0.316/root only in a group where some lane follows the Blasius law, and
// divide 64 or 68 by Re as a lane's regime asks. Groups of one regime throughout, and a group
// with its one Blasius lane in each position, must still give the floats of the extended
// expressions. (The default pipe: Re = 6.37e6·Q, laminar below Q ≈ 3.6e-4 m³/s, Altshul above
// Re_lim = 40000, Q ≈ 6.3e-3 m³/s.)
TEST(FrictionLossesTest, EveryKernelGivesTheExtendedFloatsInGroupsOfOneRegimeOrMixed) {
  constexpr int kSegments = 16;
  constexpr float kLaminar = 2e-4f, kBlasius = 2e-3f, kAltshul = 0.05f;
  std::vector<std::vector<float>> patterns;
  for (const float q : {kLaminar, kBlasius, kAltshul}) {
    patterns.emplace_back(kSegments, q);
  }
  for (int lane = 0; lane < kSegments; ++lane) {
    for (const float others : {kLaminar, kAltshul}) {
      std::vector<float> flows(kSegments, others);
      flows[lane] = kBlasius;
      patterns.push_back(flows);
    }
  }
  Pipeline p(kSegments);
  auto extended = PrepareFrictionTables(p.m, kSegments, Lanes::kScalar);
  for (int i = 1; i <= kSegments; ++i) TakeExtendedExpressions(*extended, i);
  FrictionWork work;
  for (const std::vector<float>& flows : patterns) {
    for (int i = 1; i <= kSegments; ++i) {
      // Neighbouring flows a few floats apart, so that each lane rounds on its own.
      p.m.StageFlow[i] = flows[i - 1] * (1 + 1e-3f * static_cast<float>(i));
    }
    FrictionLosses(p.m, *extended, work, 0);
    const pipesurge::SegmentTable<float> expected = p.m.SegmentResistance;
    for (const Lanes lanes : RunnableLanes()) {
      p.m.SegmentResistance = {};
      FrictionLosses(p.m, *PrepareFrictionTables(p.m, kSegments, lanes), work, 0);
      for (int i = 1; i <= kSegments; ++i) {
        ASSERT_EQ(expected[i], p.m.SegmentResistance[i])
            << LanesName(lanes) << ", segment " << i << ", flow " << p.m.StageFlow[i];
      }
    }
  }
}

// A pipeline whose segment count is no whole number of lane groups: the padding lanes compute
// copies of the last segment and change nothing.
TEST(FrictionLossesTest, EveryKernelGivesTheSameResistancesForAnySegmentCount) {
  for (const int n : {1, 7, 9, 301}) {
    Pipeline p(n);
    for (int i = 1; i <= n; ++i) p.m.StageFlow[i] = static_cast<float>(0.001 * i);
    FrictionWork work;
    FrictionLosses(p.m, *PrepareFrictionTables(p.m, p.m.SegmentCount, Lanes::kScalar), work, 0);
    const pipesurge::SegmentTable<float> scalar = p.m.SegmentResistance;
    for (const Lanes lanes : RunnableLanes()) {
      p.m.SegmentResistance = {};
      FrictionLosses(p.m, *PrepareFrictionTables(p.m, p.m.SegmentCount, lanes), work, 0);
      EXPECT_EQ(p.m.SegmentResistance, scalar) << LanesName(lanes) << ", " << n << " segments";
    }
  }
}

}  // namespace
}  // namespace solver
