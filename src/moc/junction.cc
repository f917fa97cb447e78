// The junction's mass balance.
#include "moc/junction.h"

#include <algorithm>
#include <cmath>

#include "console/message_catalog.h"

namespace moc {
namespace {

constexpr int kMostIterations = 100;

}  // namespace

void BalanceNode(std::span<const PipeEnd> ends, NodeAnswer& answer) {
  // Without fittings each end's flow is linear in the head and the balance has one solution.
  double weighted = 0, weights = 0;
  bool linear = true;
  for (const PipeEnd& end : ends) {
    weighted += end.known / end.b;
    weights += 1 / end.b;
    linear = linear && end.loss == 0;
  }
  double head = weighted / weights;
  if (!linear) {
    // Σq falls as the head rises; Newton's steps kept inside a bracket that each step narrows.
    auto [low_end, high_end] =
        std::minmax_element(ends.begin(), ends.end(),
                            [](const PipeEnd& a, const PipeEnd& b) { return a.known < b.known; });
    double low = low_end->known - 1, high = high_end->known + 1;
    for (int k = 0; k < kMostIterations; ++k) {
      double excess = 0, slope = 0;
      for (const PipeEnd& end : ends) {
        const double q = end.FlowAtHead(head);
        excess += q;
        slope += 1 / (end.b + 2 * end.loss * std::fabs(q));
      }
      if (excess > 0) {
        low = head;
      } else {
        high = head;
      }
      double next = head + excess / slope;
      if (!(next > low && next < high)) next = (low + high) / 2;
      const bool settled = std::fabs(next - head) <= 1e-12 * (1 + std::fabs(head));
      head = next;
      if (settled) break;
    }
  }
  answer.head = head;
  for (size_t k = 0; k < ends.size(); ++k) answer.flows[k] = ends[k].FlowAtHead(head);
}

void Junction::Solve(double, std::span<const PipeEnd> ends, NodeAnswer& answer) {
  BalanceNode(ends, answer);
}

const char* Junction::Name() const { return console::Translatable("junction"); }

}  // namespace moc
