// The level of a tank beside the line.
#include "moc/tank_level.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "moc/junction.h"
#include "moc/liquid.h"
#include "moc/pipe.h"
#include "moc/side_draw.h"

namespace moc {

double ConnectionResistance(double loss_coefficient, double diameter) {
  if (loss_coefficient <= 0) return 0;
  const double area = CircleArea(diameter);
  return loss_coefficient / (2 * kGravity * area * area);
}

TankLevel::TankLevel(double area, double resistance, std::optional<double> level,
                     std::optional<double> overflow, std::optional<double> bottom, bool inflow)
    : area_(area),
      resistance_(resistance),
      overflow_(overflow),
      bottom_(bottom),
      inflow_(inflow),
      started_(level.has_value()),
      level_(level.value_or(0)) {}

void TankLevel::Solve(double time, std::span<const PipeEnd> ends, NodeAnswer& answer) {
  if (!started_) {
    BalanceNode(ends, answer);
    level_ = answer.head;
    started_ = true;
  }
  const double half_step = (time - time_) / 2;
  time_ = time;
  // Over the step the surface moves by c·(Q₀ + Q), c = Δt/(2A); the node stands above it by the
  // connection's loss: H = z₀ + c·(Q₀ + Q) + r·Q|Q|.
  const double c = half_step / area_;
  const double r = resistance_;
  double surface = level_, before = flow_;
  // The flows the level allows: none in through a check valve, none out of an empty tank (the
  // step that empties it takes the level below the floor by at most half a step's outflow, so
  // that the volume stays the trapezoid of the flows), and at the overflow the surface stands
  // while the rest spills over the crest (which takes a head of c·Q, the rise one step's inflow
  // would make).
  const double least = bottom_ && level_ <= *bottom_ ? 0 : -HUGE_VAL;
  const double most = inflow_ ? HUGE_VAL : 0;
  auto solve = [&] {
    return BalanceWithDraw(
        ends,
        [&](double head) {
          double q = FlowOfHeadDifference(head - surface - c * before, c, r);
          q = std::clamp(q, least, std::max(least, most));
          return Draw{q, 1 / (c + 2 * r * std::fabs(q))};
        },
        answer);
  };
  double q = solve();
  const double next = surface + c * (before + q);
  const bool spills = overflow_ && next > *overflow_ && q > 0;
  if (spills) {
    surface = *overflow_;
    before = 0;
    q = solve();
  }
  Settle(time, half_step, spills, next, q);
}

void TankLevel::Take(double time, double inflow) {
  const double half_step = (time - time_) / 2;
  time_ = time;
  const double next = level_ + half_step / area_ * (flow_ + inflow);
  Settle(time, half_step, overflow_ && next > *overflow_ && inflow > 0, next, inflow);
}

void TankLevel::Settle(double time, double half_step, bool spills, double next, double q) {
  if (spills) {
    spilled_ += std::max(0.0, half_step * (flow_ + q) - (*overflow_ - level_) * area_);
    next = *overflow_;
  }
  if (bottom_ && next <= *bottom_ && !emptied_at_) emptied_at_ = time;
  level_ = next;
  flow_ = q;
}

}  // namespace moc
