// An open surge tank beside the line: its surface follows the flow through its connection, and
// above its overflow level the rest spills.
#pragma once

#include <optional>

#include "moc/element.h"
#include "moc/tank_level.h"

namespace moc {

// Named as the columns of a table of devices will be.
struct SurgeTankParameters {
  double area_m2 = 0;                // the tank's cross-section
  double throttle_loss = 0;          // ζ of the connection at its bore; 0 for none
  double connection_diameter_m = 0;  // the bore ζ refers to, needed with a throttle
  std::optional<double> level_m;     // head of the surface at the start; none: the node's
  std::optional<double> overflow_m;  // the level at which it spills; none: it never does
  std::optional<double> bottom_m;    // the floor, at which it is empty; none: it never is
};

// Throws console::Error naming the parameter and its value.
void CheckSurgeTank(const SurgeTankParameters& tank);

class SurgeTank final : public Element {
 public:
  explicit SurgeTank(const SurgeTankParameters& tank);

  void Solve(double time, std::span<const PipeEnd> ends, NodeAnswer& answer) override {
    level_.Solve(time, ends, answer);
  }
  std::optional<double> SteadyHeldHead(double) const override { return std::nullopt; }
  double SteadyHeadLoss(double, double) const override { return 0; }
  bool SteadyPasses(double) const override { return true; }
  bool Accepts(int end_count) const override { return end_count >= 1; }
  const char* Name() const override;

  const TankLevel& tank() const { return level_; }

 private:
  TankLevel level_;
};

}  // namespace moc
