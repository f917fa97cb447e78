// The pump's node: its head from the curve and Suter's characteristic, the flow between the
// characteristics of its pipe ends, and its speed by the torque balance after a trip.
#include "moc/pump.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <utility>

#include "console/error.h"
#include "console/message_catalog.h"
#include "moc/device_checks.h"

namespace moc {
namespace {

constexpr const char* kKind = console::Translatable("pump");
constexpr int kMostIterations = 200;

double AngleFromTo(double from, double to) { return std::fmod(to - from + 720, 360); }

}  // namespace

void CheckPump(const PumpParameters& pump) {
  const Table& curve = pump.curve;
  CheckTable(curve, console::Translatable("pump curve"));
  if (curve.x.size() < 3) {
    throw console::Error(console::LocalizedFormat("%s: curve needs three rows at least, not %d",
                                                  console::Localized(kKind),
                                                  static_cast<int>(curve.x.size())));
  }
  RequireNotNegative(kKind, "curve flow", curve.x.front());
  RequireWithin(kKind, "rated_flow_m3_s", pump.rated_flow_m3s, std::max(curve.x.front(), 1e-12),
                curve.x.back());
  RequirePositive(kKind, "rated_speed_rpm", pump.rated_speed_rpm);
  RequireWithin(kKind, "rated_efficiency", pump.rated_efficiency, 0.01, 1);
  RequirePositive(kKind, "inertia_kgm2", pump.inertia_kgm2);
  if (pump.trip_s) RequireNotNegative(kKind, "trip_s", *pump.trip_s);
  if (!pump.speed.empty()) CheckTable(pump.speed, console::Translatable("pump speed"));
  if (pump.specific_speed) RequirePositive(kKind, "specific_speed", *pump.specific_speed);
  if (!pump.suter_set.empty() && !FindSuterSet(pump.suter_set)) {
    throw console::Error(console::LocalizedFormat(
        "%s: suter_set must be one of %s, not %s", console::Localized(kKind),
        SuterSetNames().c_str(), console::PrintableText(pump.suter_set).c_str()));
  }
}

Pump::Pump(const Liquid& liquid, const PumpParameters& pump)
    : curve_((CheckPump(pump), pump.curve)),
      rated_flow_(pump.rated_flow_m3s),
      rated_speed_(pump.rated_speed_rpm),
      inertia_(pump.inertia_kgm2),
      rated_omega_(pump.rated_speed_rpm * std::numbers::pi / 30),
      trip_(pump.trip_s),
      speed_table_(pump.speed),
      check_valve_(pump.check_valve),
      suction_head_(pump.suction_head_m) {
  if (curve_.x.size() == 3) {
    // The parabola through the three points, by Newton's divided differences.
    const double *q = curve_.x.data(), *h = curve_.y.data();
    const double d01 = (h[1] - h[0]) / (q[1] - q[0]), d12 = (h[2] - h[1]) / (q[2] - q[1]);
    const double c = (d12 - d01) / (q[2] - q[0]);
    const double b = d01 - c * (q[0] + q[1]);
    parabola_[0] = h[0] - b * q[0] - c * q[0] * q[0];
    parabola_[1] = b;
    parabola_[2] = c;
  }
  rated_head_ = CurveHead(rated_flow_);
  RequirePositive(kKind, "curve head at rated_flow_m3_s", rated_head_);
  rated_torque_ =
      liquid.SpecificWeight() * rated_flow_ * rated_head_ / (pump.rated_efficiency * rated_omega_);
  specific_speed_ =
      pump.specific_speed.value_or(SpecificSpeed(rated_speed_, rated_flow_, rated_head_));
  set_ = pump.suter_set.empty() ? &NearestSuterSet(specific_speed_) : FindSuterSet(pump.suter_set);
  const SuterCurves& characteristic = set_->curves;
  // Where the curve meets Suter's: at its largest flow and its smallest, at the rated speed.
  const auto edge_gap = [&](double flow) {
    const double v = flow / rated_flow_;
    return (CurveHead(flow) / rated_head_) / (1 + v * v) - characteristic.head.At(SuterAngle(1, v));
  };
  curve_top_angle_ = SuterAngle(1, curve_.x.back() / rated_flow_);
  top_gap_ = edge_gap(curve_.x.back());  // differences of WH, at the top and the bottom
  bottom_gap_ = edge_gap(curve_.x.front());
  speed_ = DrivenSpeed(0);
}

double Pump::CurveHead(double flow) const {
  if (curve_.x.size() == 3) return parabola_[0] + (parabola_[1] + parabola_[2] * flow) * flow;
  return curve_.At(flow);
}

double Pump::BlendedHead(double speed, double flow) const {
  const double v = flow / rated_flow_;
  const double scale = speed * speed + v * v;
  if (scale <= 0) return 0;
  if (speed > 0 && flow >= curve_.x.front() * speed && flow <= curve_.x.back() * speed) {
    // Homologous to the curve: H(N, Q) = α²·H_curve(Q/α).
    return speed * speed * CurveHead(flow / speed);
  }
  const double theta = SuterAngle(speed, v);
  const double bottom_angle = SuterAngle(1, curve_.x.front() / rated_flow_);
  const double below_top = AngleFromTo(theta, curve_top_angle_);
  const double above_bottom = AngleFromTo(bottom_angle, theta);
  const double wh = characteristic().head.At(theta) + top_gap_ * std::max(0.0, 1 - below_top / 90) +
                    bottom_gap_ * std::max(0.0, 1 - above_bottom / 90);
  return rated_head_ * scale * wh;
}

double Pump::HeadAt(double speed, double flow) const { return BlendedHead(speed, flow); }

double Pump::torque() const {
  return rated_torque_ * characteristic().Torque(speed_, flow_ / rated_flow_);
}

double Pump::DrivenSpeed(double time) const {
  return speed_table_.empty() ? 1 : speed_table_.At(time) / rated_speed_;
}

double Pump::SteadyHeadLoss(double time, double flow) const {
  return -HeadAt(DrivenSpeed(time), flow);
}

double Pump::FlowAtSpeed(double speed, std::span<const PipeEnd> ends) const {
  // The head the pump adds is what the discharge side stands above the suction side:
  // suction  = H_s (the reservoir) or known₀ − b₀Q − l₀Q|Q|,
  // discharge = known + b·Q + l·Q|Q| of the pipe that starts at the pump.
  const PipeEnd& discharge = suction_head_ ? ends[0] : ends[1];
  auto excess = [&](double q) {
    double suction = 0;
    if (suction_head_) {
      suction = *suction_head_;
    } else {
      suction = ends[0].known - ends[0].b * q - ends[0].loss * q * std::fabs(q);
    }
    const double behind = discharge.known + discharge.b * q + discharge.loss * q * std::fabs(q);
    return suction + HeadAt(speed, q) - behind;
  };
  if (check_valve_ && excess(0) <= 0) return 0;  // the check valve holds the line's head
  // The excess falls as the flow grows: a bracket from the last flow, then false position
  // (Illinois), which keeps the bracket.
  double low = check_valve_ ? 0 : flow_, high = low;
  double f_low = excess(low), f_high = f_low;
  double span = 0.05 * std::max(rated_flow_, std::fabs(flow_));
  for (int k = 0; k < kMostIterations && (f_low > 0) == (f_high > 0); ++k, span *= 2) {
    if (f_low > 0) {
      low = high;
      f_low = f_high;
      high = low + span;
      f_high = excess(high);
    } else {
      high = low;
      f_high = f_low;
      low = check_valve_ ? std::max(0.0, high - span) : high - span;
      f_low = excess(low);
    }
  }
  if (f_low == 0) return low;
  if (f_high == 0) return high;
  int side = 0;
  double q = low;
  for (int k = 0; k < kMostIterations; ++k) {
    q = (low * f_high - high * f_low) / (f_high - f_low);
    if (!(q > low && q < high)) q = (low + high) / 2;
    const double f = excess(q);
    if (f == 0 || high - low <= 1e-14 * (rated_flow_ + std::fabs(q))) break;
    if (f > 0) {
      low = q;
      f_low = f;
      if (side == 1) f_high /= 2;
      side = 1;
    } else {
      high = q;
      f_high = f;
      if (side == -1) f_low /= 2;
      side = -1;
    }
  }
  return q;
}

double Pump::ImplicitRunDownSpeed(double per_torque,
                                  const std::function<double(double)>& torque_at) const {
  // A step long against the machine's inertia, where the trapezoid's steps do not contract
  // (and its equation may have no root at all): the implicit step α − α₀ = −p·T(α), which has a
  // root between rest and α₀ wherever the torque brakes and never carries the speed past rest,
  // found in a bracket widened from α₀ and closed by bisection, which cannot run away.
  auto gap = [&](double alpha) { return alpha - speed_ + per_torque * torque_at(alpha); };
  const double at_start = gap(speed_);
  if (at_start == 0) return speed_;
  double low = speed_, high = speed_;
  double span = 0.05 * std::max(1.0, std::fabs(speed_));
  for (int k = 0; k < kMostIterations; ++k, span *= 2) {
    double& end = at_start > 0 ? low : high;
    end = at_start > 0 ? speed_ - span : speed_ + span;
    if ((gap(end) > 0) != (at_start > 0)) break;
  }
  for (int k = 0; k < kMostIterations && high - low > 1e-14 * (1 + std::fabs(low)); ++k) {
    const double middle = (low + high) / 2;
    (gap(middle) > 0 ? high : low) = middle;
  }
  return (low + high) / 2;
}

void Pump::Solve(double time, std::span<const PipeEnd> ends, NodeAnswer& answer) {
  const double step = time - time_;
  time_ = time;
  if (!started_) {
    flow_ = FlowAtSpeed(speed_, ends);
    started_ = true;
  }
  double speed = speed_;
  double q = 0;
  if (!trip_ || time <= *trip_) {
    speed = DrivenSpeed(time);
    q = FlowAtSpeed(speed, ends);
  } else {
    // Unpowered: I·ω_R·(α − α₀)/Δt = −(T₀ + T)/2, solved with the flow by fixed-point steps.
    const double before = rated_torque_ * characteristic().Torque(speed_, flow_ / rated_flow_);
    const double per_torque = step / (inertia_ * rated_omega_);
    auto torque_at = [&](double alpha) {
      return rated_torque_ * characteristic().Torque(alpha, FlowAtSpeed(alpha, ends) / rated_flow_);
    };
    speed = speed_ - per_torque * before;
    double last_change = std::numeric_limits<double>::infinity();
    for (int k = 0; k < kMostIterations; ++k) {
      const double next = speed_ - per_torque * (before + torque_at(speed)) / 2;
      const double change = std::fabs(next - speed);
      if (!(change < last_change)) {
        speed = ImplicitRunDownSpeed(per_torque, torque_at);
        break;
      }
      last_change = change;
      speed = next;
      if (change <= 1e-14) break;
    }
    q = FlowAtSpeed(speed, ends);
  }
  speed_ = speed;
  flow_ = q;
  head_ = HeadAt(speed, q);
  const PipeEnd& first = ends[0];
  if (suction_head_) {
    answer.flows[0] = -q;
    answer.head = first.known + first.b * q + first.loss * q * std::fabs(q);
  } else {
    answer.flows[0] = q;
    answer.flows[1] = -q;
    answer.head = first.known - first.b * q - first.loss * q * std::fabs(q);
  }
}

bool Pump::SolveSides(double, std::span<const PipeEnd> ends, const HeldSides& held,
                      std::span<double> flows, SideAnswer& sides) const {
  if (suction_head_) return false;
  SolveInLineSides(ends, held, flows, sides,
                   [this](const PipeEnd& suction, const PipeEnd& discharge) {
                     const PipeEnd both[2] = {suction, discharge};
                     return FlowAtSpeed(speed_, both);
                   });
  return true;
}

void Pump::KeepSides(const SideAnswer& sides) {
  flow_ = sides.through;
  head_ = HeadAt(speed_, flow_);
}

const char* Pump::Name() const { return kKind; }

}  // namespace moc
