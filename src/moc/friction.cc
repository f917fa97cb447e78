// The bore's constants of the friction laws and the fittings' loss.
#include "moc/friction.h"

#include <numbers>

#include "moc/pipe.h"

namespace moc {

Bore::Bore(const Liquid& liquid, double diameter, double roughness)
    : area(CircleArea(diameter)),
      reynolds_per_flow(liquid.kinematic_viscosity > 0
                            ? diameter / (area * liquid.kinematic_viscosity)
                            : std::numeric_limits<double>::infinity()),
      least_flow(kLeastVelocity * area),
      relative_roughness(roughness / diameter),
      blasius_limit(roughness > 0 ? kBlasiusRange * diameter / roughness
                                  : std::numeric_limits<double>::infinity()) {}

double FittingsLossCoefficient(const Liquid& liquid, const Pipe& pipe, double flow) {
  double coefficient = 0;
  for (const Fitting& fitting : pipe.fittings) {
    const Bore bore(liquid, fitting.diameter, 0);
    const double zeta = fitting.loss_coefficient + kFittingLaminarShare / bore.Reynolds(flow);
    coefficient += zeta / (2 * kGravity * bore.area * bore.area);
  }
  return coefficient;
}

}  // namespace moc
