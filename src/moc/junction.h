// A junction of any number of pipe ends at one head: what flows in flows out. Two ends of
// different bores make a series junction; three or more, a branch.
#pragma once

#include "moc/element.h"

namespace moc {

class Junction final : public Element {
 public:
  void Solve(double time, std::span<const PipeEnd> ends, NodeAnswer& answer) override;
  std::optional<double> SteadyHeldHead(double) const override { return std::nullopt; }
  double SteadyHeadLoss(double, double) const override { return 0; }
  bool SteadyPasses(double) const override { return true; }
  std::optional<double> SolveAtCavity(double, std::span<const PipeEnd> ends, double head,
                                      std::span<double> flows) const override {
    return EndFlowsAtHead(ends, head, flows);
  }
  PlainBalance PlainBalanceAt(double) const override { return {0.0}; }
  bool Accepts(int end_count) const override { return end_count >= 1; }
  const char* Name() const override;
};

// The head at which the flows of the ends into a node add up to nothing (their mass balance), and
// those flows.
void BalanceNode(std::span<const PipeEnd> ends, NodeAnswer& answer);

}  // namespace moc
