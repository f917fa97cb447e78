// The air vessel's node: the gas law, the vessel's level and the orifice, solved with the
// characteristics of the node's pipe ends.
#include "moc/air_vessel.h"

#include <algorithm>
#include <cmath>

#include "console/message_catalog.h"
#include "moc/device_checks.h"
#include "moc/junction.h"
#include "moc/side_draw.h"
#include "moc/tank_level.h"

namespace moc {
namespace {

constexpr const char* kKind = console::Translatable("air vessel");
constexpr int kMostIterations = 100;

}  // namespace

void CheckAirVessel(const AirVesselParameters& vessel) {
  RequirePositive(kKind, "gas_volume_m3", vessel.gas_volume_m3);
  RequireWithin(kKind, "polytropic", vessel.polytropic, 1, 5.0 / 3);
  RequireNotNegative(kKind, "inflow_loss", vessel.inflow_loss);
  RequireNotNegative(kKind, "outflow_loss", vessel.outflow_loss);
  if (vessel.inflow_loss > 0 || vessel.outflow_loss > 0) {
    RequirePositive(kKind, "connection_diameter_m", vessel.connection_diameter_m);
  }
  RequirePositive(kKind, "area_m2", vessel.area_m2);
  RequireBelow(kKind, "lowest_level_m", vessel.lowest_level_m, "level_m", vessel.level_m);
  RequireBelow(kKind, "level_m", vessel.level_m, "highest_level_m", vessel.highest_level_m);
  RequirePositive(kKind, "atmosphere_kPa", vessel.atmosphere_pa);
  if (vessel.gas_pressure_pa) {
    RequirePositive(kKind, "gas_pressure_kPa + atmosphere_kPa",
                    *vessel.gas_pressure_pa + vessel.atmosphere_pa);
  }
}

AirVessel::AirVessel(const Liquid& liquid, double elevation, const AirVesselParameters& vessel)
    : specific_weight_((CheckAirVessel(vessel), liquid.SpecificWeight())),
      elevation_(elevation),
      exponent_(vessel.polytropic),
      area_(vessel.area_m2),
      lowest_(vessel.lowest_level_m),
      highest_(vessel.highest_level_m),
      atmosphere_head_(vessel.atmosphere_pa / specific_weight_),
      inflow_resistance_(ConnectionResistance(vessel.inflow_loss, vessel.connection_diameter_m)),
      outflow_resistance_(ConnectionResistance(vessel.outflow_loss, vessel.connection_diameter_m)),
      volume_(vessel.gas_volume_m3),
      level_(vessel.level_m) {
  if (vessel.gas_pressure_pa) {
    start_gas_head_ = (*vessel.gas_pressure_pa + vessel.atmosphere_pa) / specific_weight_;
  }
}

double AirVessel::HeadAt(double q, double* slope) {
  // Over the step the gas gives up the liquid's volume (trapezoidal rule) and keeps p·Vⁿ.
  const double volume = volume_ - half_step_ * (flow_ + q);
  const double gas = gas_constant_ / std::pow(volume, exponent_);
  searched_volume_ = volume;
  searched_gas_head_ = gas;
  const double level = level_ + half_step_ * (flow_ + q) / area_;
  const double r = q > 0 ? inflow_resistance_ : outflow_resistance_;
  *slope = half_step_ / area_ + exponent_ * gas * half_step_ / volume + 2 * r * std::fabs(q);
  return elevation_ + level + gas - atmosphere_head_ + r * q * std::fabs(q);
}

void AirVessel::Solve(double time, std::span<const PipeEnd> ends, NodeAnswer& answer) {
  if (!started_) {
    if (!start_gas_head_) {
      BalanceNode(ends, answer);
      start_gas_head_ = answer.head - elevation_ - level_ + atmosphere_head_;
    }
    gas_head_ = *start_gas_head_;
    gas_constant_ = gas_head_ * std::pow(volume_, exponent_);
    started_ = true;
  }
  half_step_ = (time - time_) / 2;
  time_ = time;
  // The vessel's head rises with what it takes, the ends' falls: their meeting, by Newton's
  // steps in the flow inside the bounds that the levels and the gas set.
  double low = (lowest_ - level_) * area_ / half_step_ - flow_;
  double high = std::min((highest_ - level_) * area_, volume_ * (1 - 1e-9)) / half_step_ - flow_;
  // Ends without fittings, the common case, have flows linear in the head: Σ 1/b is their slope
  // at every head, and each search of the node's balance starts from the same head, whatever the
  // vessel takes. Worked out once for all the vessel's steps here, to the bits that
  // BalanceWithDraw gives.
  const double start = PlainBalanceHead(ends);
  double conductance = 0, start_flows = 0, start_scale = 0;
  bool linear = true;
  for (const PipeEnd& end : ends) {
    conductance += 1 / end.b;
    const double flow = end.FlowAtHead(start);
    start_flows += flow;
    start_scale += std::fabs(flow);
    linear = linear && end.loss == 0;
  }
  auto ends_head = [&](double taken, double* slope) {
    if (linear) {
      auto excess_at = [&](double at, double* ends_slope, double* scale) {
        double excess = start_flows;
        *scale = start_scale;
        if (at != start) {
          excess = 0;
          *scale = 0;
          for (const PipeEnd& end : ends) {
            const double flow = end.FlowAtHead(at);
            excess += flow;
            *scale += std::fabs(flow);
          }
        }
        *ends_slope = conductance;
        *scale += std::fabs(taken);
        return excess - taken;
      };
      answer.head = SearchBalance(start, excess_at);
      SetEndFlows(ends, answer);
      *slope = -1 / conductance;
      return answer.head;
    }
    BalanceWithDraw(
        ends,
        [taken](double) {
          return Draw{taken, 0};
        },
        answer);
    double fitted = 0;
    for (size_t k = 0; k < ends.size(); ++k) {
      fitted += 1 / (ends[k].b + 2 * ends[k].loss * std::fabs(answer.flows[k]));
    }
    *slope = -1 / fitted;
    return answer.head;
  };
  double q = std::clamp(flow_, low, high);
  for (int k = 0; k < kMostIterations; ++k) {
    double vessel_slope, ends_slope;
    const double excess = HeadAt(q, &vessel_slope) - ends_head(q, &ends_slope);
    if (excess == 0) break;
    (excess > 0 ? high : low) = q;
    double next = q - excess / (vessel_slope - ends_slope);
    if (!(next > low && next < high)) next = (low + high) / 2;
    const bool settled = std::fabs(next - q) <= 1e-13 * (1e-3 + std::fabs(q));
    q = next;
    if (settled) break;
  }
  double ignored;
  ends_head(q, &ignored);
  q = 0;  // what the ends bring, so that the node keeps its volume to the last digit
  for (double flow : answer.flows) q += flow;
  const double moved = half_step_ * (flow_ + q);
  volume_ -= moved;
  level_ = std::clamp(level_ + moved / area_, lowest_, highest_);
  // The search's last volume is most often the step's to the last digit: its power is known.
  gas_head_ = volume_ == searched_volume_ ? searched_gas_head_
                                          : gas_constant_ / std::pow(volume_, exponent_);
  flow_ = q;
  if (level_ <= lowest_ && !emptied_at_) emptied_at_ = time;
}

const char* AirVessel::Name() const { return kKind; }

}  // namespace moc
