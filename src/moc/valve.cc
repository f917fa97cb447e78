// The valve's node: the flow through its loss between the characteristics.
#include "moc/valve.h"

#include <cmath>
#include <utility>

#include "console/error.h"
#include "console/message_catalog.h"

namespace moc {

Valve::Valve(ValveOpening opening, ValveCharacteristic characteristic,
             std::optional<double> outlet_head)
    : opening_(std::move(opening)),
      characteristic_(std::move(characteristic)),
      outlet_head_(outlet_head) {
  using console::LocalizedFormat;
  using Form = ValveCharacteristic::Form;
  if (!opening_.table.empty()) {
    CheckTable(opening_.table, console::Translatable("valve opening"));
  } else if (!(opening_.stroke >= 0 && opening_.shape > 0)) {
    throw console::Error(LocalizedFormat(
        "the valve's stroke must not be negative and its shape exponent must be greater than "
        "zero, not %g s and %g",
        opening_.stroke, opening_.shape));
  }
  const ValveCharacteristic& c = characteristic_;
  if (c.form != Form::kKvTable &&
      !(c.diameter > 0 && (c.form != Form::kOpenLoss || c.open_loss > 0))) {
    throw console::Error(LocalizedFormat(
        "the valve's characteristic needs a diameter and an open loss coefficient greater than "
        "zero, not %g m and %g",
        c.diameter, c.open_loss));
  }
  if (c.form != Form::kOpenLoss) {
    CheckTable(c.table, console::Translatable("valve characteristic"));
    for (size_t k = 0; k < c.table.x.size(); ++k) {
      const double value = c.table.y[k];
      if (c.table.x[k] < 0 || (c.form == Form::kLossTable ? !(value > 0) : !(value >= 0))) {
        throw console::Error(LocalizedFormat(
            "the valve's characteristic: row %d has an opening of %g and a value of %g; openings "
            "are 0 or more, a loss coefficient is greater than zero and a Kv not negative",
            static_cast<int>(k) + 1, c.table.x[k], value));
      }
    }
  }
  characteristic_.Prepare();
}

double Valve::Conductance(double time) const {
  return characteristic_.Conductance(opening_.At(time));
}

double Valve::SteadyHeadLoss(double time, double flow) const {
  if (flow == 0) return 0;  // a shut valve too, which a line at rest may hold
  const double g = Conductance(time);
  return flow * std::fabs(flow) / (g * g);
}

void Valve::Solve(double time, std::span<const PipeEnd> ends, NodeAnswer& answer) {
  const double g = Conductance(time);
  const PipeEnd& upstream = ends[0];
  // The flow q through the valve from the upstream end: known₀ − b₀q − l₀q|q| − q|q|/G² is the
  // head behind it, the outlet's or the downstream characteristic's known₁ + b₁q + l₁q|q|.
  double q = 0;
  if (g > 0) {
    double difference = upstream.known, b = upstream.b, s = upstream.loss + 1 / (g * g);
    if (outlet_head_) {
      difference -= *outlet_head_;
    } else {
      difference -= ends[1].known;
      b += ends[1].b;
      s += ends[1].loss;
    }
    q = FlowOfHeadDifference(difference, b, s);
  }
  answer.flows[0] = q;
  if (!outlet_head_) answer.flows[1] = -q;
  answer.head = upstream.known - upstream.b * q - upstream.loss * q * std::fabs(q);
}

std::optional<double> Valve::SolveAtCavity(double time, std::span<const PipeEnd> ends, double head,
                                           std::span<double> flows) const {
  const double g = Conductance(time);
  flows[0] = ends[0].FlowAtHead(head);
  double through = 0;
  if (outlet_head_) {
    if (g > 0) through = FlowOfHeadDifference(head - *outlet_head_, 0, 1 / (g * g));
    return through;
  }
  if (g > 0) {
    through = FlowOfHeadDifference(head - ends[1].known, ends[1].b, ends[1].loss + 1 / (g * g));
  }
  flows[1] = -through;
  return 0.0;
}

bool Valve::SolveSides(double time, std::span<const PipeEnd> ends, const HeldSides& held,
                       std::span<double> flows, SideAnswer& sides) const {
  if (outlet_head_) return false;
  const double g = Conductance(time);
  SolveInLineSides(
      ends, held, flows, sides, [g](const PipeEnd& upstream, const PipeEnd& downstream) {
        if (!(g > 0)) return 0.0;
        return FlowOfHeadDifference(upstream.known - downstream.known, upstream.b + downstream.b,
                                    upstream.loss + 1 / (g * g) + downstream.loss);
      });
  return true;
}

const char* Valve::Name() const { return console::Translatable("valve"); }

}  // namespace moc
