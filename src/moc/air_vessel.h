// An air vessel (a hydropneumatic surge vessel) beside the line: a gas cushion over liquid,
// joined to the node through a differential orifice that lets the liquid in more slowly than out.
#pragma once

#include <optional>

#include "moc/element.h"
#include "moc/liquid.h"

namespace moc {

// Named as the columns of a table of devices will be. Levels are of the liquid's surface, in m
// above the node.
struct AirVesselParameters {
  double gas_volume_m3 = 0;  // at the start
  // Gauge, of the gas at the start; none: the node's pressure at the first step (at its surface).
  std::optional<double> gas_pressure_pa;
  double polytropic = 1.2;           // n of p·Vⁿ: 1 isothermal, 1.4 adiabatic for air
  double inflow_loss = 0;            // ζ of the orifice, liquid flowing into the vessel
  double outflow_loss = 0;           // ζ of the orifice, liquid flowing out into the line
  double connection_diameter_m = 0;  // the bore both ζ refer to, needed with a loss
  double area_m2 = 0;                // the vessel's cross-section, for its liquid level
  double level_m = 0;                // at the start
  double lowest_level_m = 0;         // at it the vessel is empty: it gives no more liquid
  double highest_level_m = 0;        // at it the vessel is full: it takes no more
  double atmosphere_pa = 101325;
};

// Throws console::Error naming the parameter and its value.
void CheckAirVessel(const AirVesselParameters& vessel);

class AirVessel final : public Element {
 public:
  // elevation: of the node, m.
  AirVessel(const Liquid& liquid, double elevation, const AirVesselParameters& vessel);

  void Solve(double time, std::span<const PipeEnd> ends, NodeAnswer& answer) override;
  std::optional<double> SteadyHeldHead(double) const override { return std::nullopt; }
  double SteadyHeadLoss(double, double) const override { return 0; }
  bool SteadyPasses(double) const override { return true; }
  bool Accepts(int end_count) const override { return end_count >= 1; }
  const char* Name() const override;

  double gas_volume() const { return volume_; }                         // m³
  double gas_pressure() const { return gas_head_ * specific_weight_; }  // Pa, absolute
  double level() const { return level_; }                               // m above the node
  double flow() const { return flow_; }                                 // m³/s into the vessel
  double polytropic() const { return exponent_; }
  std::optional<double> emptied_at() const { return emptied_at_; }  // s, the first time

 private:
  // The vessel's side of the node at a drawn flow q: gas head + surface − atmosphere + orifice.
  // It keeps the volume and gas head it found, for the step's end.
  double HeadAt(double q, double* slope);

  double specific_weight_;
  double elevation_;
  double exponent_, area_, lowest_, highest_, atmosphere_head_;
  double inflow_resistance_, outflow_resistance_;
  std::optional<double> start_gas_head_;  // m, absolute
  bool started_ = false;
  double gas_constant_ = 0;  // gas head · volumeⁿ
  double volume_, level_, gas_head_ = 0, flow_ = 0, time_ = 0;
  double half_step_ = 0;                                // s, of the step being solved
  double searched_volume_ = 0, searched_gas_head_ = 0;  // HeadAt's last
  std::optional<double> emptied_at_;
};

}  // namespace moc
