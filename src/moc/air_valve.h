// An air-release and vacuum valve at a node: when the pressure there falls below the
// atmosphere's it lets air in through its large orifice, the air pocket keeps the node's
// pressure as the gas law says (isothermal), and the air leaves through the small orifice as the
// pressure rises above the atmosphere's; with no air left the node is a junction again.
#pragma once

#include <optional>

#include "moc/element.h"
#include "moc/liquid.h"

namespace moc {

// Named as the columns of a table of devices will be.
struct AirValveParameters {
  double inflow_diameter_m = 0;   // the orifice that admits air
  double outflow_diameter_m = 0;  // the orifice that expels it, usually far smaller
  double discharge_coefficient = 0.6;
  double atmosphere_pa = 101325;
  double air_temperature_k = 293.15;
};

// Throws console::Error naming the parameter and its value.
void CheckAirValve(const AirValveParameters& valve);

class AirValve final : public Element {
 public:
  // elevation: of the node, m.
  AirValve(const Liquid& liquid, double elevation, const AirValveParameters& valve);

  void Solve(double time, std::span<const PipeEnd> ends, NodeAnswer& answer) override;
  std::optional<double> SteadyHeldHead(double) const override { return std::nullopt; }
  double SteadyHeadLoss(double, double) const override { return 0; }
  bool SteadyPasses(double) const override { return true; }
  bool Accepts(int end_count) const override { return end_count >= 1; }
  const char* Name() const override;

  double air_volume() const { return volume_; }  // m³ at the node
  double air_mass() const { return mass_; }      // kg
  // kg/s into the node through the orifices at an absolute pressure (Pa): subsonic or choked.
  double MassFlow(double pressure) const;

 private:
  double specific_weight_, elevation_;
  double inflow_area_, outflow_area_;             // m², times the discharge coefficient
  double atmosphere_, gas_constant_temperature_;  // Pa; R·T, J/kg
  double volume_ = 0, mass_ = 0, time_ = 0;
};

}  // namespace moc
