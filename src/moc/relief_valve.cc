// The relief valve's node.
#include "moc/relief_valve.h"

#include <algorithm>
#include <cmath>

#include "console/message_catalog.h"
#include "moc/device_checks.h"
#include "moc/side_draw.h"
#include "moc/valve_law.h"

namespace moc {
namespace {

constexpr const char* kKind = console::Translatable("relief valve");

}  // namespace

void CheckReliefValve(const ReliefValveParameters& valve) {
  RequirePositive(kKind, "set_pressure_kPa", valve.set_pressure_pa);
  RequirePositive(kKind, "accumulation_kPa", valve.accumulation_pa);
  RequirePositive(kKind, "kv_m3_h", valve.kv);
  RequireNotNegative(kKind, "opening_time_s", valve.opening_time_s);
  RequireNotNegative(kKind, "closing_time_s", valve.closing_time_s);
}

ReliefValve::ReliefValve(const Liquid& liquid, double elevation, const ReliefValveParameters& valve)
    : elevation_((CheckReliefValve(valve), elevation)),
      set_head_(valve.set_pressure_pa / liquid.SpecificWeight()),
      accumulation_head_(valve.accumulation_pa / liquid.SpecificWeight()),
      conductance_(ConductanceOfKv(valve.kv)),
      opening_time_(valve.opening_time_s),
      closing_time_(valve.closing_time_s) {}

void ReliefValve::Solve(double time, std::span<const PipeEnd> ends, NodeAnswer& answer) {
  const double step = time - time_;
  time_ = time;
  // The disc's travel in this step: its times bound how far it gets from where it was.
  const double lowest = closing_time_ > 0 ? std::max(0.0, opening_ - step / closing_time_) : 0;
  const double highest = opening_time_ > 0 ? std::min(1.0, opening_ + step / opening_time_) : 1;
  auto opening_at = [&](double head) {
    const double wanted = (head - elevation_ - set_head_) / accumulation_head_;
    return std::clamp(wanted, lowest, highest);
  };
  const double q = BalanceWithDraw(
      ends,
      [&](double head) {
        const double tau = opening_at(head);
        const double drop = std::max(0.0, head - elevation_);
        // Shut at this head (below the set pressure, the disc free to shut): it passes nothing,
        // and the search takes no root at each of its heads while the line stays below.
        if (drop <= 0 || (tau == 0 && lowest == 0)) return Draw{0, 0};
        const double root = std::sqrt(drop);
        const double free = tau > lowest && tau < highest ? 1 / accumulation_head_ : 0;
        const double g = conductance_;
        return Draw{tau * g * root, g * (free * root + tau / (2 * std::max(root, 1e-3)))};
      },
      answer);
  opening_ = opening_at(answer.head);
  volume_ += step / 2 * (flow_ + q);
  flow_ = q;
}

const char* ReliefValve::Name() const { return kKind; }

}  // namespace moc
