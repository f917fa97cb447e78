// The links' laws: the friction factor against the laws it joins, each law's gradient against
// its head loss, and the pump curves through the points they are fitted to.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "network/link_laws.h"

namespace network {
namespace {

Link PipeOf(double length, double diameter, double roughness) {
  Link pipe;
  pipe.length = length;
  pipe.diameter = diameter;
  pipe.roughness = roughness;
  return pipe;
}

TEST(NetworkFriction, ColebrookFactorSatisfiesItsEquationAndSwameeJainComesClose) {
  for (double reynolds : {5e3, 1e5, 1e7}) {
    for (double relative : {0.0, 1e-4, 1e-2}) {
      const double f = DarcyFrictionFactor(reynolds, relative, TurbulentFriction::kColebrook).f;
      const double residual =
          1 / std::sqrt(f) + 2 * std::log10(relative / 3.7 + 2.51 / (reynolds * std::sqrt(f)));
      EXPECT_NEAR(residual, 0, 1e-12) << reynolds << " " << relative;
      EXPECT_NEAR(DarcyFrictionFactor(reynolds, relative, TurbulentFriction::kSwameeJain).f, f,
                  0.03 * f);
    }
  }
}

TEST(NetworkFriction, FactorAndSlopeHaveNoJumpAtTheTransitionsEnds) {
  for (TurbulentFriction law : {TurbulentFriction::kSwameeJain, TurbulentFriction::kColebrook}) {
    for (double limit : {2000.0, 4000.0}) {
      const FrictionFactor below = DarcyFrictionFactor(limit * (1 - 1e-9), 1e-3, law);
      const FrictionFactor above = DarcyFrictionFactor(limit * (1 + 1e-9), 1e-3, law);
      EXPECT_NEAR(below.f, above.f, 1e-8 * below.f) << limit;
      EXPECT_NEAR(below.slope, above.slope, 1e-5 * std::abs(below.slope)) << limit;
    }
  }
}

// Every law's gradient is the derivative of its head loss, checked by a central difference.
struct GradientCase {
  const char* name;
  std::function<HeadLoss(double)> law;
  double flow;
};

class NetworkLawGradients : public ::testing::TestWithParam<GradientCase> {};

TEST_P(NetworkLawGradients, AreTheHeadLossesDerivative) {
  const GradientCase& c = GetParam();
  const double step = 1e-6 * std::abs(c.flow);
  const double difference = (c.law(c.flow + step).head - c.law(c.flow - step).head) / (2 * step);
  const double gradient = c.law(c.flow).gradient;
  EXPECT_NEAR(gradient, difference, 1e-6 * std::abs(gradient));
  EXPECT_GT(gradient, 0);
}

HeadLoss Darcy(double flow, TurbulentFriction law) {
  return PipeFrictionLoss(PipeOf(500, 0.2, 1e-4), HeadLossFormula::kDarcyWeisbach, 1e-6, law, flow);
}

std::vector<CurvePoint> ThreePoints() { return {{0, 60}, {0.05, 50}, {0.1, 20}}; }

Link PumpWith(std::vector<CurvePoint> curve) {
  Link pump;
  pump.kind = LinkKind::kPump;
  pump.head_curve = std::move(curve);
  return pump;
}

INSTANTIATE_TEST_SUITE_P(
    EveryLaw, NetworkLawGradients,
    ::testing::Values(
        GradientCase{"HazenWilliams",
                     [](double q) {
                       return PipeFrictionLoss(PipeOf(500, 0.2, 110),
                                               HeadLossFormula::kHazenWilliams, 1e-6,
                                               TurbulentFriction::kSwameeJain, q);
                     },
                     -0.03},
        GradientCase{"ChezyManning",
                     [](double q) {
                       return PipeFrictionLoss(PipeOf(500, 0.2, 0.012),
                                               HeadLossFormula::kChezyManning, 1e-6,
                                               TurbulentFriction::kSwameeJain, q);
                     },
                     0.03},
        GradientCase{"DarcyLaminar",
                     [](double q) { return Darcy(q, TurbulentFriction::kSwameeJain); }, 1e-4},
        GradientCase{"DarcyTransitional",
                     [](double q) { return Darcy(q, TurbulentFriction::kSwameeJain); }, 4.7e-4},
        GradientCase{"DarcySwameeJain",
                     [](double q) { return Darcy(q, TurbulentFriction::kSwameeJain); }, -0.03},
        GradientCase{"DarcyColebrook",
                     [](double q) { return Darcy(q, TurbulentFriction::kColebrook); }, 0.03},
        GradientCase{"MinorLoss", [](double q) { return MinorLoss(2.5, 0.1, q); }, -0.01},
        GradientCase{"OnePointPump",
                     [](double q) {
                       return PumpLaw(PumpWith({{0.05, 40}}), 1000).Loss(0.9, q);
                     },
                     0.04},
        GradientCase{"ThreePointPump",
                     [](double q) { return PumpLaw(PumpWith(ThreePoints()), 1000).Loss(1.1, q); },
                     0.07},
        GradientCase{"ConstantPowerPump",
                     [](double q) {
                       Link pump;
                       pump.power = 20e3;
                       return PumpLaw(pump, 1000).Loss(1, q);
                     },
                     0.05}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NetworkPumpCurves, PassThroughThePointsTheyAreFittedTo) {
  const PumpLaw one(PumpWith({{0.05, 40}}), 1000);
  EXPECT_NEAR(-one.Loss(1, 0.05).head, 40, 1e-12);
  EXPECT_NEAR(one.ShutoffHead(1), 40 * 4.0 / 3, 1e-12);
  EXPECT_NEAR(-one.Loss(1, 0.1).head, 0, 1e-12);
  const PumpLaw three(PumpWith(ThreePoints()), 1000);
  for (const CurvePoint& point : ThreePoints()) {
    EXPECT_NEAR(-three.Loss(1, point.x).head, point.y, 1e-12) << point.x;
  }
  // Affinity: at speed s the point (q, h) moves to (s·q, s²·h).
  EXPECT_NEAR(-three.Loss(0.5, 0.025).head, 12.5, 1e-12);
  const std::vector<CurvePoint> four{{0, 50}, {0.02, 48}, {0.04, 40}, {0.06, 25}};
  const PumpLaw pieces(PumpWith(four), 1000);
  EXPECT_NEAR(-pieces.Loss(1, 0.03).head, 44, 1e-12);
  EXPECT_NEAR(-pieces.Loss(2, 0.06).head, 4 * 44, 1e-12);
  EXPECT_NEAR(pieces.ShutoffHead(1), 50, 1e-12);
}

}  // namespace
}  // namespace network
