// The arithmetic that elements share.
#include "moc/element.h"

#include <cmath>

namespace moc {

double FlowOfHeadDifference(double difference, double b, double s) {
  if (s <= 0) return difference / b;
  // q = 2Δ / (b + √(b² + 4s|Δ|)), the rationalised root: no cancellation when 4s|Δ| ≪ b².
  return 2 * difference / (b + std::sqrt(b * b + 4 * s * std::fabs(difference)));
}

double PipeEnd::FlowAtHead(double head) const {
  return FlowOfHeadDifference(known - head, b, loss);
}

}  // namespace moc
