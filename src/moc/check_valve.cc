// The check valve's node.
#include "moc/check_valve.h"

#include <algorithm>
#include <cmath>

#include "console/message_catalog.h"
#include "moc/device_checks.h"
#include "moc/tank_level.h"

namespace moc {
namespace {

constexpr const char* kKind = console::Translatable("check valve");

}  // namespace

void CheckCheckValve(const CheckValveParameters& valve) {
  RequirePositive(kKind, "diameter_m", valve.diameter_m);
  RequirePositive(kKind, "open_loss", valve.open_loss);
  RequireNotNegative(kKind, "closing_time_s", valve.closing_time_s);
}

CheckValve::CheckValve(const CheckValveParameters& valve, std::optional<double> outlet_head)
    : resistance_(
          (CheckCheckValve(valve), ConnectionResistance(valve.open_loss, valve.diameter_m))),
      closing_time_(valve.closing_time_s),
      outlet_head_(outlet_head) {}

double CheckValve::SteadyHeadLoss(double, double flow) const {
  return resistance_ * flow * std::fabs(flow);
}

double CheckValve::FlowThrough(std::span<const PipeEnd> ends, double opening) const {
  if (opening <= 0) return 0;
  // The loss of a part opening grows as 1/τ², as a valve's does.
  const PipeEnd& upstream = ends[0];
  double difference = upstream.known, b = upstream.b;
  double s = upstream.loss + resistance_ / (opening * opening);
  if (outlet_head_) {
    difference -= *outlet_head_;
  } else {
    difference -= ends[1].known;
    b += ends[1].b;
    s += ends[1].loss;
  }
  return FlowOfHeadDifference(difference, b, s);
}

void CheckValve::Solve(double time, std::span<const PipeEnd> ends, NodeAnswer& answer) {
  const double step = time - time_;
  time_ = time;
  const bool was_open = opening_ > 0;
  double q;
  if (closing_) {
    opening_ = std::max(0.0, opening_ - step / closing_time_);
    q = FlowThrough(ends, opening_);
  } else if (opening_ > 0) {
    q = FlowThrough(ends, opening_);
    if (q < 0) {
      // Reversed: the disc shuts in this step, or starts along its dashpot's stroke.
      opening_ = closing_time_ > 0 ? std::max(0.0, 1 - step / closing_time_) : 0;
      closing_ = opening_ > 0;
      q = FlowThrough(ends, opening_);
    }
  } else {
    // Shut, it opens when the heads on its two sides would drive the flow forward.
    const double behind = outlet_head_ ? *outlet_head_ : ends[1].known;
    if (ends[0].known > behind) opening_ = 1;
    q = FlowThrough(ends, opening_);
  }
  if (opening_ <= 0) {
    if (was_open) last_closure_ = time;
    closing_ = false;
    q = 0;
  }
  flow_ = q;
  answer.flows[0] = q;
  if (!outlet_head_) answer.flows[1] = -q;
  answer.head = ends[0].known - ends[0].b * q - ends[0].loss * q * std::fabs(q);
}

bool CheckValve::SolveSides(double, std::span<const PipeEnd> ends, const HeldSides& held,
                            std::span<double> flows, SideAnswer& sides) const {
  if (outlet_head_) return false;
  SolveInLineSides(ends, held, flows, sides,
                   [this](const PipeEnd& upstream, const PipeEnd& downstream) {
                     const PipeEnd both[2] = {upstream, downstream};
                     return FlowThrough(both, opening_);
                   });
  return true;
}

const char* CheckValve::Name() const { return kKind; }

}  // namespace moc
