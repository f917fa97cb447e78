// A valve at a node: in line between the outlet of one pipe (its first end) and the inlet of
// the next, or at the end of a pipe, discharging to a held outlet head (the atmosphere, a tank).
#pragma once

#include <optional>

#include "moc/element.h"
#include "moc/valve_law.h"

namespace moc {

class Valve final : public Element {
 public:
  // outlet_head: m, the piezometric head behind an end valve; none for a valve in line. Throws
  // console::Error for a law without meaning: a table whose rows do not rise, a negative stroke,
  // a loss coefficient of 0 or less, a negative Kv.
  Valve(ValveOpening opening, ValveCharacteristic characteristic,
        std::optional<double> outlet_head);

  void Solve(double time, std::span<const PipeEnd> ends, NodeAnswer& answer) override;
  std::optional<double> SteadyHeldHead(double) const override { return outlet_head_; }
  double SteadyHeadLoss(double time, double flow) const override;
  bool SteadyPasses(double time) const override { return Conductance(time) > 0; }
  // The cavity on the valve's upstream side; with vapour cavities, a valve in line has one on
  // either side (SolveSides), and this answers only for the floor.
  std::optional<double> SolveAtCavity(double time, std::span<const PipeEnd> ends, double head,
                                      std::span<double> flows) const override;
  bool SolveSides(double time, std::span<const PipeEnd> ends, const HeldSides& held,
                  std::span<double> flows, SideAnswer& sides) const override;
  bool Accepts(int end_count) const override { return end_count == (outlet_head_ ? 1 : 2); }
  const char* Name() const override;

  double Conductance(double time) const;

 private:
  ValveOpening opening_;
  ValveCharacteristic characteristic_;
  std::optional<double> outlet_head_;
};

}  // namespace moc
