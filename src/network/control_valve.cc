// The control valve's node: what its control asks of the two characteristics, and how far its
// stroke lets it follow.
#include "network/control_valve.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "console/error.h"
#include "console/message_catalog.h"
#include "moc/pipe.h"
#include "network/link_laws.h"
#include "network/units.h"

namespace network {
namespace {

using Control = ControlValveParameters::Control;

// m: below this head difference a flow's conductance is taken at it, so that a valve passing
// flow at no loss has a finite conductance to close from.
constexpr double kLeastHeadDifference = 1e-9;

// The head on each side at a flow through the valve: the upstream characteristic falls with it,
// the downstream one rises.
double UpstreamHead(const moc::PipeEnd& end, double flow) {
  return end.known - end.b * flow - end.loss * flow * std::fabs(flow);
}
double DownstreamHead(const moc::PipeEnd& end, double flow) {
  return end.known + end.b * flow + end.loss * flow * std::fabs(flow);
}

}  // namespace

std::optional<Control> ControlOf(const Link& valve) {
  if (valve.kind != LinkKind::kValve || valve.status == LinkStatus::kClosed) return std::nullopt;
  if (valve.valve_type == ValveType::kGPV) return Control::kLossCurve;
  if (valve.status != LinkStatus::kActive) return std::nullopt;
  switch (valve.valve_type) {
    case ValveType::kPRV:
      return Control::kDownstreamHead;
    case ValveType::kPSV:
      return Control::kUpstreamHead;
    case ValveType::kFCV:
      return Control::kFlow;
    default:
      return std::nullopt;
  }
}

ControlValveParameters ControlValveParametersOf(const NetworkModel& model, const Link& valve,
                                                double least_open_loss) {
  ControlValveParameters p;
  p.control = *ControlOf(valve);
  p.diameter = valve.diameter > 0 ? valve.diameter : 1;
  p.open_loss = std::max(valve.minor_loss, least_open_loss);
  p.setting = PressureValveNode(valve) >= 0 ? PressureValveHead(model, valve) : valve.setting;
  p.loss_curve = valve.loss_curve;
  return p;
}

ControlValve::ControlValve(ControlValveParameters parameters, double steady_flow,
                           double steady_loss)
    : parameters_(std::move(parameters)) {
  const ControlValveParameters& p = parameters_;
  if (!(p.diameter > 0 && p.open_loss > 0)) {
    throw console::Error(console::LocalizedFormat(
        "the control valve needs a diameter and an open loss coefficient greater than zero, not "
        "%g m and %g",
        p.diameter, p.open_loss));
  }
  if (!(p.stroke_s >= 0 && p.closing_duration_s >= 0)) {
    throw console::Error(console::LocalizedFormat(
        "the control valve's stroke and closing must not be negative, not %g s and %g s",
        p.stroke_s, p.closing_duration_s));
  }
  if (p.control == Control::kLossCurve && p.loss_curve.empty()) {
    throw console::Error(console::Localized("the general valve has no loss curve"));
  }
  if (p.control != Control::kLossCurve) {
    // The file's minor loss, ζ·v²/2g with the file's g, is what the open valve loses.
    open_conductance_ = moc::CircleArea(p.diameter) * std::sqrt(2 * kGravity / p.open_loss);
  }
  flow_ = steady_flow;
  if (steady_flow != 0) {
    conductance_ =
        std::fabs(steady_flow) / std::sqrt(std::max(std::fabs(steady_loss), kLeastHeadDifference));
    if (open_conductance_ > 0) conductance_ = std::min(conductance_, open_conductance_);
  }
}

bool ControlValve::OneWay() const {
  return parameters_.control == Control::kDownstreamHead ||
         parameters_.control == Control::kUpstreamHead;
}

double ControlValve::SteadyHeadLoss(double, double flow) const {
  if (flow == 0 || conductance_ <= 0) return 0;
  return flow * std::fabs(flow) / (conductance_ * conductance_);
}

double ControlValve::ImpliedConductance(std::span<const moc::PipeEnd> ends, double flow) const {
  if (flow == 0) return 0;
  const double difference = UpstreamHead(ends[0], flow) - DownstreamHead(ends[1], flow);
  const double g =
      std::fabs(flow) / std::sqrt(std::max(std::fabs(difference), kLeastHeadDifference));
  return open_conductance_ > 0 ? std::min(g, open_conductance_) : g;
}

ControlValve::Through ControlValve::AtConductance(std::span<const moc::PipeEnd> ends,
                                                  double conductance) const {
  if (conductance <= 0) return {0, 0};
  double q =
      moc::FlowOfHeadDifference(ends[0].known - ends[1].known, ends[0].b + ends[1].b,
                                ends[0].loss + ends[1].loss + 1 / (conductance * conductance));
  if (q < 0 && OneWay()) q = 0;
  return {q, conductance};
}

ControlValve::Through ControlValve::Controlled(std::span<const moc::PipeEnd> ends) const {
  const Through open = AtConductance(ends, open_conductance_);
  const double setting = parameters_.setting;
  double held = 0;
  switch (parameters_.control) {
    case Control::kFlow:
      if (open.flow <= setting) return open;
      held = setting;
      break;
    case Control::kDownstreamHead:
      if (open.flow <= 0) return {0, 0};
      if (DownstreamHead(ends[1], open.flow) <= setting) return open;
      held = moc::FlowOfHeadDifference(setting - ends[1].known, ends[1].b, ends[1].loss);
      break;
    case Control::kUpstreamHead:
      if (open.flow <= 0) return {0, 0};
      if (UpstreamHead(ends[0], open.flow) >= setting) return open;
      held = moc::FlowOfHeadDifference(ends[0].known - setting, ends[0].b, ends[0].loss);
      break;
    case Control::kLossCurve:
      return AlongCurve(ends);
  }
  // The held side would need flow backwards: the valve shuts.
  if (held <= 0) return {0, 0};
  return {held, ImpliedConductance(ends, held)};
}

ControlValve::Through ControlValve::AlongCurve(std::span<const moc::PipeEnd> ends) const {
  // The flow at which the two characteristics differ by the curve's loss: the root of
  // f(q) = (b₀ + b₁)·q + (l₀ + l₁)·q|q| + loss(q) − (known₀ − known₁), by Newton's steps kept
  // inside a bracket that halves where a step would leave it.
  const double drive = ends[0].known - ends[1].known;
  const double b = ends[0].b + ends[1].b, l = ends[0].loss + ends[1].loss;
  auto f = [&](double q, double& slope) {
    const HeadLoss loss = CurveLoss(parameters_.loss_curve, q);
    slope = b + 2 * l * std::fabs(q) + loss.gradient;
    return b * q + l * q * std::fabs(q) + loss.head - drive;
  };
  double slope = 0;
  double reach = std::fabs(drive) / b + 1e-3;
  double low = -reach, high = reach;
  for (int k = 0; k < 60 && f(low, slope) > 0; ++k) low *= 2;
  for (int k = 0; k < 60 && f(high, slope) < 0; ++k) high *= 2;
  double q = std::clamp(flow_, low, high);
  for (int k = 0; k < 100; ++k) {
    const double value = f(q, slope);
    if (value == 0) break;
    (value < 0 ? low : high) = q;
    double next = slope > 0 ? q - value / slope : low - 1;
    if (!(next > low && next < high)) next = (low + high) / 2;
    if (std::fabs(next - q) <= 1e-15 * (1 + std::fabs(q))) {
      q = next;
      break;
    }
    q = next;
  }
  return {q, ImpliedConductance(ends, q)};
}

void ControlValve::Solve(double time, std::span<const moc::PipeEnd> ends, moc::NodeAnswer& answer) {
  const double step = time - time_;
  time_ = time;
  const ControlValveParameters& p = parameters_;
  Through through;
  if (p.closing_start_s && time >= *p.closing_start_s) {
    if (!closing_from_) closing_from_ = conductance_;
    const double left = p.closing_duration_s > 0
                            ? std::max(0.0, 1 - (time - *p.closing_start_s) / p.closing_duration_s)
                            : 0;
    through = AtConductance(ends, *closing_from_ * left);
  } else {
    through = Controlled(ends);
    if (p.stroke_s > 0 && p.control != Control::kLossCurve) {
      // A pilot-operated valve moves toward what its control asks at a speed in proportion to
      // how far off it is, a full stroke in stroke_s for a full stroke's error: a lag of that
      // time, exact over the step. A speed that did not fall as the valve nears its aim would
      // hunt on the waves it sends itself.
      const double lag = std::exp(-step / p.stroke_s);
      through =
          AtConductance(ends, through.conductance + (conductance_ - through.conductance) * lag);
    }
  }
  conductance_ = through.conductance;
  flow_ = through.flow;
  answer.flows[0] = flow_;
  answer.flows[1] = -flow_;
  answer.head = UpstreamHead(ends[0], flow_);
}

bool ControlValve::SolveSides(double, std::span<const moc::PipeEnd> ends,
                              const moc::HeldSides& held, std::span<double> flows,
                              moc::SideAnswer& sides) const {
  moc::SolveInLineSides(ends, held, flows, sides,
                        [this](const moc::PipeEnd& upstream, const moc::PipeEnd& downstream) {
                          const moc::PipeEnd both[2] = {upstream, downstream};
                          return AtConductance(both, conductance_).flow;
                        });
  return true;
}

const char* ControlValve::Name() const { return console::Translatable("control valve"); }

}  // namespace network
