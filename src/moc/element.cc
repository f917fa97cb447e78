// The arithmetic that elements share.
#include "moc/element.h"

#include <cmath>

namespace moc {

double FlowOfHeadDifference(double difference, double b, double s) {
  if (s <= 0) return difference / b;
  if (difference == 0) return 0;  // b may be 0: the loss alone
  // q = 2Δ / (b + √(b² + 4s|Δ|)), the rationalised root: no cancellation when 4s|Δ| ≪ b².
  return 2 * difference / (b + std::sqrt(b * b + 4 * s * std::fabs(difference)));
}

double EndFlowsAtHead(std::span<const PipeEnd> ends, double head, std::span<double> flows) {
  for (size_t k = 0; k < ends.size(); ++k) flows[k] = ends[k].FlowAtHead(head);
  return 0;
}

std::optional<double> Element::SolveAtCavity(double, std::span<const PipeEnd>, double,
                                             std::span<double>) const {
  return std::nullopt;
}

double PipeEnd::FlowAtHead(double head) const {
  return FlowOfHeadDifference(known - head, b, loss);
}

}  // namespace moc
