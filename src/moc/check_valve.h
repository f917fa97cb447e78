// A check (non-return) valve at a node: in line between the outlet of one pipe (its first end)
// and the inlet of the next, or at a pipe's end before a held outlet head. It shuts when the
// flow reverses, at once or over its dashpot's closing time, and opens again when the head
// difference across it drives the flow forward.
#pragma once

#include <optional>

#include "moc/element.h"

namespace moc {

// Named as the columns of a table of devices will be.
struct CheckValveParameters {
  double diameter_m = 0;      // the bore open_loss refers to
  double open_loss = 0;       // ζ of the open valve
  double closing_time_s = 0;  // of the dashpot, from the reversal; 0 shuts at once
};

// Throws console::Error naming the parameter and its value.
void CheckCheckValve(const CheckValveParameters& valve);

class CheckValve final : public Element {
 public:
  // outlet_head: m, behind a valve at a pipe's end; none for a valve in line.
  CheckValve(const CheckValveParameters& valve, std::optional<double> outlet_head);

  void Solve(double time, std::span<const PipeEnd> ends, NodeAnswer& answer) override;
  std::optional<double> SteadyHeldHead(double) const override { return outlet_head_; }
  double SteadyHeadLoss(double, double flow) const override;
  bool SteadyPasses(double) const override { return true; }
  // In line, each side may hold a cavity; shut, its two sides are apart.
  bool SolveSides(double time, std::span<const PipeEnd> ends, const HeldSides& held,
                  std::span<double> flows, SideAnswer& sides) const override;
  void KeepSides(const SideAnswer& sides) override { flow_ = sides.through; }
  bool Accepts(int end_count) const override { return end_count == (outlet_head_ ? 1 : 2); }
  const char* Name() const override;

  double opening() const { return opening_; }                           // 1 open, 0 shut
  double flow() const { return flow_; }                                 // m³/s, forward
  std::optional<double> last_closure() const { return last_closure_; }  // s, when it last shut

 private:
  // The flow through the valve at an opening, between the ends' characteristics.
  double FlowThrough(std::span<const PipeEnd> ends, double opening) const;

  double resistance_;  // s²/m⁵ of the open valve
  double closing_time_;
  std::optional<double> outlet_head_;
  double opening_ = 1, flow_ = 0, time_ = 0;
  bool closing_ = false;
  std::optional<double> last_closure_;
};

}  // namespace moc
