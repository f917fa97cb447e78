// The links' head-loss laws and their gradients.
#include "network/link_laws.h"

#include <cmath>
#include <numbers>

#include "network/units.h"

namespace network {
namespace {

// Each pipe, minor, curve and pump law here returns a head loss signed with the flow together with
// its derivative by the flow, so a Newton iteration can use the pair directly. Pipe friction
// follows one of three formulas, and Darcy–Weisbach takes its factor from a laminar, cubic or
// turbulent branch chosen by the Reynolds number. General-purpose valves and pumps with tabulated
// curves share one piecewise-linear reader. A pump's curve is reduced to coefficients once, at
// construction, and scaled by speed at each evaluation, with its gain returned as a negative loss.
constexpr double kLaminarLimit = 2000;    // Re below which the flow is laminar
constexpr double kTurbulentLimit = 4000;  // Re above which the turbulent law holds
const double kLn10 = std::log(10.0);

double Area(double diameter) { return std::numbers::pi / 4 * diameter * diameter; }

// Swamee and Jain's explicit approximation of Colebrook's law.
FrictionFactor SwameeJain(double reynolds, double relative_roughness) {
  const double u = relative_roughness / 3.7 + 5.74 * std::pow(reynolds, -0.9);
  const double log_u = std::log10(u);
  const double dlog_dre = -0.9 * 5.74 * std::pow(reynolds, -1.9) / (u * kLn10);
  // With L = log10(u), f = 0.25/L², so df/dRe = −0.5/L³ · dL/dRe.
  return {0.25 / (log_u * log_u), -0.5 / (log_u * log_u * log_u) * dlog_dre};
}

// Colebrook and White's implicit law 1/√f = −2·log10(ε/3.7D + 2.51/(Re·√f)), solved for
// x = 1/√f by Newton's method from Swamee and Jain's factor.
FrictionFactor Colebrook(double reynolds, double relative_roughness) {
  const double a = relative_roughness / 3.7;
  const double c = 2.51 / reynolds;
  double x = 1 / std::sqrt(SwameeJain(reynolds, relative_roughness).f);
  for (int k = 0; k < 50; ++k) {
    const double w = a + c * x;
    // Newton on g(x) = x + 2·log10(a + c·x), whose derivative is the denominator.
    const double step = (x + 2 * std::log10(w)) / (1 + 2 * c / (w * kLn10));
    x -= step;
    if (std::abs(step) <= 1e-15 * x) break;
  }
  const double w = a + c * x;
  // Differentiates the implicit law at its root; c itself varies as 1/Re, which gives the
  // numerator.
  const double dx_dre = 2 * c * x / (kLn10 * reynolds * w) / (1 + 2 * c / (kLn10 * w));
  return {1 / (x * x), -2 / (x * x * x) * dx_dre};
}

FrictionFactor Turbulent(double reynolds, double relative_roughness, TurbulentFriction law) {
  return law == TurbulentFriction::kColebrook ? Colebrook(reynolds, relative_roughness)
                                              : SwameeJain(reynolds, relative_roughness);
}

}  // namespace

FrictionFactor DarcyFrictionFactor(double reynolds, double relative_roughness,
                                   TurbulentFriction law) {
  // Divides by the Reynolds number, which must therefore be above zero; PipeFrictionLoss handles
  // laminar flow itself before calling.
  if (reynolds <= kLaminarLimit) return {64 / reynolds, -64 / (reynolds * reynolds)};
  if (reynolds >= kTurbulentLimit) return Turbulent(reynolds, relative_roughness, law);
  // Hermite's cubic over the transition, in t ∈ [0, 1].
  const double span = kTurbulentLimit - kLaminarLimit;
  const double t = (reynolds - kLaminarLimit) / span;
  const double f0 = 64 / kLaminarLimit;
  // Slopes are per unit of t, hence the factor span: −64/2000² · 2000 = −0.032. The result is
  // divided by span again on return.
  const double m0 = -64 / (kLaminarLimit * kLaminarLimit) * span;
  const FrictionFactor end = Turbulent(kTurbulentLimit, relative_roughness, law);
  const double f1 = end.f;
  const double m1 = end.slope * span;
  const double t2 = t * t, t3 = t2 * t;
  const double f = (2 * t3 - 3 * t2 + 1) * f0 + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * f1 +
                   (t3 - t2) * m1;
  const double df_dt = (6 * t2 - 6 * t) * f0 + (3 * t2 - 4 * t + 1) * m0 + (-6 * t2 + 6 * t) * f1 +
                       (3 * t2 - 2 * t) * m1;
  return {f, df_dt / span};
}

HeadLoss PipeFrictionLoss(const Link& pipe, HeadLossFormula formula, double kinematic_viscosity,
                          TurbulentFriction law, double flow) {
  const double d = pipe.diameter;
  const double q = std::abs(flow);
  const double sign = flow < 0 ? -1 : 1;
  switch (formula) {
    case HeadLossFormula::kHazenWilliams: {
      // h = 10.67·L·q^1.852 / (C^1.852·D^4.8704), SI.
      const double k =
          10.67 * pipe.length / (std::pow(pipe.roughness, 1.852) * std::pow(d, 4.8704));
      const double h = k * std::pow(q, 1.852);
      return {sign * h, 1.852 * k * std::pow(q, 0.852)};
    }
    case HeadLossFormula::kChezyManning: {
      // Manning's v = R^(2/3)·S^(1/2)/n with R = D/4.
      const double k = pipe.length * pipe.roughness * pipe.roughness * std::pow(4.0, 10.0 / 3) /
                       (std::numbers::pi * std::numbers::pi * std::pow(d, 16.0 / 3));
      return {k * flow * q, 2 * k * q};
    }
    case HeadLossFormula::kDarcyWeisbach: {
      const double area = Area(d);
      const double k = pipe.length / (d * 2 * kGravity * area * area);  // h = k·f·q|q|
      const double reynolds = q * d / (area * kinematic_viscosity);
      // Taking this branch first avoids 64/Re at zero flow and keeps the gradient above zero
      // there.
      if (reynolds <= kLaminarLimit) {
        // f·|q| = 64·A·ν/D: Hagen–Poiseuille, linear in the flow.
        const double linear = k * 64 * area * kinematic_viscosity / d;
        return {linear * flow, linear};
      }
      const FrictionFactor friction = DarcyFrictionFactor(reynolds, pipe.roughness / d, law);
      // Product rule on f·q²: since dRe/dq = Re/q, the factor's own change adds Re·df/dRe to 2f.
      return {k * friction.f * flow * q, k * q * (2 * friction.f + reynolds * friction.slope)};
    }
  }
  return {};
}

HeadLoss MinorLoss(double coefficient, double diameter, double flow) {
  const double area = Area(diameter);
  const double k = coefficient / (2 * kGravity * area * area);
  return {k * flow * std::abs(flow), 2 * k * std::abs(flow)};
}

// Needs at least one point, and differing x in neighbouring points. Outside the curve the nearest
// piece is extended: for (0,10), (2,8), (4,2), x = 5 uses the last piece, slope −3, and gives 8 −
// 3·3 = −1.
CurveValue PiecewiseLinear(const std::vector<CurvePoint>& points, double x) {
  if (points.size() == 1) return {points[0].y, 0};
  size_t k = 1;
  while (k + 1 < points.size() && x > points[k].x) ++k;
  const CurvePoint& p0 = points[k - 1];
  const CurvePoint& p1 = points[k];
  const double slope = (p1.y - p0.y) / (p1.x - p0.x);
  return {p0.y + slope * (x - p0.x), slope};
}

HeadLoss CurveLoss(const std::vector<CurvePoint>& curve, double flow) {
  const CurveValue value = PiecewiseLinear(curve, std::abs(flow));
  // Mirroring the curve for reverse flow flips the head's sign but not the slope's.
  return {flow < 0 ? -value.y : value.y, value.slope};
}

int PressureValveNode(const Link& link) {
  if (link.kind != LinkKind::kValve) return -1;
  if (link.valve_type == ValveType::kPRV) return link.to_node;
  if (link.valve_type == ValveType::kPSV) return link.from_node;
  return -1;
}

double PressureValveHead(const NetworkModel& model, const Link& link) {
  // Call only for a reducing or sustaining valve: the −1 of other links would become a huge index.
  return model.nodes[static_cast<size_t>(PressureValveNode(link))].elevation + link.setting;
}

PumpLaw::PumpLaw(const Link& pump, double liquid_density)
    : specific_weight_(liquid_density * kGravity) {
  const std::vector<CurvePoint>& curve = pump.head_curve;
  if (curve.empty()) {
    power_ = pump.power;
  } else if (curve.size() == 1) {
    // For the point (0.05, 30), a = 40 and b = 4000, so the gain is 30 at 0.05 and 0 at 0.1.
    a_ = 4.0 / 3 * curve[0].y;
    b_ = curve[0].y / (3 * curve[0].x * curve[0].x);
    c_ = 2;
  } else if (curve.size() == 3 && curve[0].x == 0) {
    a_ = curve[0].y;
    // Dividing a − y = b·x^c at the two later points cancels b. For (0,50), (0.1,45), (0.2,30): c
    // = ln(20/5)/ln 2 = 2, then b = 5/0.01 = 500. Both later heads must lie below the first.
    c_ = std::log((a_ - curve[2].y) / (a_ - curve[1].y)) / std::log(curve[2].x / curve[1].x);
    b_ = (a_ - curve[1].y) / std::pow(curve[1].x, c_);
  } else {
    points_ = curve;
  }
  if (!curve.empty()) design_flow_ = curve[curve.size() / 2].x;
}

double PumpLaw::ShutoffHead(double speed) const {
  if (!points_.empty()) return speed * speed * PiecewiseLinear(points_, 0).y;
  return speed * speed * a_;
}

HeadLoss PumpLaw::Loss(double speed, double flow) const {
  if (power_ > 0) {
    // Constant power: gain = P/(γ·q), held at its value for the smallest flow below it.
    constexpr double kSmallestFlow = 1e-6;  // m³/s
    const double q = std::max(flow, kSmallestFlow);
    const double gain = power_ / (specific_weight_ * q);
    // The gradient is zero where the gain is held constant, backward flow included.
    return {-gain, flow > kSmallestFlow ? gain / q : 0};
  }
  if (!points_.empty()) {
    // The affinity laws: the curve's flows scale with the speed, its heads with its square.
    const CurveValue value = PiecewiseLinear(points_, flow / speed);
    // The head's speed² and the 1/speed inside the curve's argument leave one factor of speed in
    // the gradient.
    return {-speed * speed * value.y, -speed * value.slope};
  }
  // Keeps std::pow from a negative base, which gives NaN for a fractional exponent.
  if (flow <= 0) return {-speed * speed * a_, 0};
  // From speed²·b·(q/speed)^c; at c = 2 the speed drops out of this term.
  const double scale = b_ * std::pow(speed, 2 - c_);
  return {-(speed * speed * a_ - scale * std::pow(flow, c_)), c_ * scale * std::pow(flow, c_ - 1)};
}

double PumpLaw::DesignFlow() const { return design_flow_; }

}  // namespace network
