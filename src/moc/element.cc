// The arithmetic that elements share.
#include "moc/element.h"

#include <cmath>

namespace moc {

double EndFlowsAtHead(std::span<const PipeEnd> ends, double head, std::span<double> flows) {
  for (size_t k = 0; k < ends.size(); ++k) flows[k] = ends[k].FlowAtHead(head);
  return 0;
}

std::optional<double> Element::SolveAtCavity(double, std::span<const PipeEnd>, double,
                                             std::span<double>) const {
  return std::nullopt;
}

}  // namespace moc
