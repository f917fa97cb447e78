// Vardy and Brown's coefficient of unsteady friction.
#include "moc/unsteady_friction.h"

#include "moc/friction.h"

namespace moc {

double VardyBrownCoefficient(double reynolds) {
  if (std::isinf(reynolds)) return 0;  // an inviscid liquid has no shear to decay
  const double shear_decay =
      reynolds <= kLaminarReynolds
          ? 0.00476
          : 7.41 / std::pow(reynolds, std::log10(14.3 / std::pow(reynolds, 0.05)));
  return std::sqrt(shear_decay) / 2;
}

}  // namespace moc
