// The air valve's node: the orifices' mass flows of air, the gas law of the pocket and the
// characteristics of the pipe ends.
#include "moc/air_valve.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "console/message_catalog.h"
#include "moc/device_checks.h"
#include "moc/junction.h"
#include "moc/pipe.h"
#include "moc/side_draw.h"

namespace moc {
namespace {

constexpr const char* kKind = console::Translatable("air valve");
constexpr double kAirGasConstant = 287.1;  // J/(kg·K)
constexpr double kHeatRatio = 1.4;         // of air

// ṁ through an orifice of area·coefficient `area` from a reservoir at (p, ρ) into pressure
// `behind` ≤ p: isentropic nozzle flow, choked below the critical pressure ratio.
double NozzleFlow(double area, double pressure, double density, double behind) {
  constexpr double k = kHeatRatio;
  const double critical = std::pow(2 / (k + 1), k / (k - 1));
  const double ratio = behind / pressure;
  if (ratio <= critical) {
    return area * std::sqrt(k * pressure * density) *
           std::pow(2 / (k + 1), (k + 1) / (2 * (k - 1)));
  }
  const double term = std::pow(ratio, 2 / k) - std::pow(ratio, (k + 1) / k);
  return area * std::sqrt(2 * k / (k - 1) * pressure * density * std::max(0.0, term));
}

}  // namespace

void CheckAirValve(const AirValveParameters& valve) {
  RequirePositive(kKind, "inflow_diameter_m", valve.inflow_diameter_m);
  RequirePositive(kKind, "outflow_diameter_m", valve.outflow_diameter_m);
  RequireWithin(kKind, "discharge_coefficient", valve.discharge_coefficient, 1e-3, 1);
  RequirePositive(kKind, "atmosphere_kPa", valve.atmosphere_pa);
  RequirePositive(kKind, "air_temperature_K", valve.air_temperature_k);
}

AirValve::AirValve(const Liquid& liquid, double elevation, const AirValveParameters& valve)
    : specific_weight_((CheckAirValve(valve), liquid.SpecificWeight())),
      elevation_(elevation),
      inflow_area_(valve.discharge_coefficient * CircleArea(valve.inflow_diameter_m)),
      outflow_area_(valve.discharge_coefficient * CircleArea(valve.outflow_diameter_m)),
      atmosphere_(valve.atmosphere_pa),
      gas_constant_temperature_(kAirGasConstant * valve.air_temperature_k) {}

double AirValve::MassFlow(double pressure) const {
  if (pressure < atmosphere_) {
    return NozzleFlow(inflow_area_, atmosphere_, atmosphere_ / gas_constant_temperature_,
                      std::max(pressure, 0.0));
  }
  return -NozzleFlow(outflow_area_, pressure, pressure / gas_constant_temperature_, atmosphere_);
}

void AirValve::Solve(double time, std::span<const PipeEnd> ends, NodeAnswer& answer) {
  const double step = time - time_;
  time_ = time;
  auto pressure_at = [&](double head) {
    return specific_weight_ * (head - elevation_) + atmosphere_;
  };
  if (mass_ <= 0) {
    BalanceNode(ends, answer);
    if (pressure_at(answer.head) >= atmosphere_) return;
  }
  // The pocket at the new time (backward Euler): m = m₀ + Δt·ṁ(p), V = m·R·T/p, and the liquid
  // that flows into the node fills V₀ − V of it.
  auto pocket = [&](double head, double* mass) {
    const double p = std::max(pressure_at(head), 1.0);
    *mass = std::max(0.0, mass_ + step * MassFlow(p));
    return *mass * gas_constant_temperature_ / p;
  };
  BalanceWithDraw(
      ends,
      [&](double head) {
        double mass;
        const double volume = pocket(head, &mass);
        const double delta = 1e-6 * (1 + std::fabs(head));
        double ignored;
        const double higher = pocket(head + delta, &ignored);
        return Draw{(volume_ - volume) / step, std::max(0.0, (volume - higher) / (delta * step))};
      },
      answer);
  volume_ = pocket(answer.head, &mass_);
  if (mass_ <= 0) volume_ = 0;
}

const char* AirValve::Name() const { return kKind; }

}  // namespace moc
