// A supply or reservoir: a node whose pressure follows a history, whatever flows through it.
#pragma once

#include "moc/element.h"
#include "moc/liquid.h"
#include "moc/table.h"

namespace moc {

// The gauge pressure over time: a table of time when it has rows, otherwise a linear rise from
// start_pressure at t = 0 to final_pressure at rise_time (a rise time of 0 is final_pressure from
// the start), held after it.
struct PressureHistory {
  double start_pressure = 0;  // Pa
  double final_pressure = 0;  // Pa
  double rise_time = 0;       // s
  Table table;                // s → Pa

  double At(double time) const;
};

class Supply final : public Element {
 public:
  // elevation: of the node, m; the head is elevation + pressure / (ρ·g). Throws console::Error
  // for a table whose times do not rise.
  Supply(const Liquid& liquid, double elevation, PressureHistory history);

  void Solve(double time, std::span<const PipeEnd> ends, NodeAnswer& answer) override;
  std::optional<double> SteadyHeldHead(double time) const override { return Head(time); }
  double SteadyHeadLoss(double, double) const override { return 0; }
  bool SteadyPasses(double) const override { return true; }
  bool Accepts(int end_count) const override { return end_count >= 1; }
  const char* Name() const override;

  double Head(double time) const;

 private:
  double specific_weight_;
  double elevation_;
  PressureHistory history_;
};

}  // namespace moc
