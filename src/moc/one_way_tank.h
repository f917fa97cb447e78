// A one-way surge tank beside the line: a check valve in its connection lets it feed the line
// only while the line's head is below its surface; it is filled apart from the line.
#pragma once

#include <optional>

#include "moc/element.h"
#include "moc/tank_level.h"

namespace moc {

// Named as the columns of a table of devices will be.
struct OneWayTankParameters {
  double area_m2 = 0;                // the tank's cross-section
  double throttle_loss = 0;          // ζ of the connection at its bore; 0 for none
  double connection_diameter_m = 0;  // the bore ζ refers to, needed with a throttle
  double level_m = 0;                // head of the surface at the start
  std::optional<double> bottom_m;    // the floor, at which it is empty; none: it never is
};

// Throws console::Error naming the parameter and its value.
void CheckOneWayTank(const OneWayTankParameters& tank);

class OneWayTank final : public Element {
 public:
  explicit OneWayTank(const OneWayTankParameters& tank);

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
