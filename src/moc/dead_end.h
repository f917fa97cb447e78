// A dead end or a closed outlet: a pipe end through which nothing flows.
#pragma once

#include "moc/element.h"

namespace moc {

class DeadEnd final : public Element {
 public:
  void Solve(double, std::span<const PipeEnd> ends, NodeAnswer& answer) override {
    answer.flows[0] = 0;
    answer.head = ends[0].known;
  }
  std::optional<double> SteadyHeldHead(double) const override { return std::nullopt; }
  double SteadyHeadLoss(double, double) const override { return 0; }
  bool SteadyPasses(double) const override { return false; }
  std::optional<double> SolveAtCavity(double, std::span<const PipeEnd> ends, double head,
                                      std::span<double> flows) const override {
    return EndFlowsAtHead(ends, head, flows);
  }
  bool Accepts(int end_count) const override { return end_count == 1; }
  const char* Name() const override;
};

}  // namespace moc
