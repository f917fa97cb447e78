// The stability bound of the step.
#include "solver/stable_step.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace solver {
namespace {

// ω·h at which the scheme's amplification of one mode reaches 1, rounded down.
constexpr double kLargestStableFrequencyStep = 3.81;

}  // namespace

double LargestStableStep(const pipesurge::Model& m) {
  const int n = m.SegmentCount;
  const double h = m.RunSetting[3];
  const double specific_weight = double{m.Gravity} * m.Density;
  auto inertance = [&](int i) { return m.mu[i] / specific_weight; };  // M_i
  auto capacity = [&](int i) { return 4.0 * m.kws[i] / h; };          // K_i
  double highest = 0;                                                 // ω_max²
  for (int i = 1; i <= n - 1; ++i) {
    double row = capacity(i) * (inertance(i) + inertance(i + 1));
    if (i > 1) row += std::sqrt(capacity(i) * capacity(i - 1)) * inertance(i);
    if (i < n - 1) row += std::sqrt(capacity(i) * capacity(i + 1)) * inertance(i + 1);
    highest = std::max(highest, row);
  }
  if (highest <= 0) return std::numeric_limits<double>::infinity();
  return kLargestStableFrequencyStep / std::sqrt(highest);
}

}  // namespace solver
