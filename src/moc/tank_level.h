// The free surface of a tank beside the line, as the surge tanks share it: the level rises by
// what the node sends in through the connection, which loses r·Q|Q| on the way.
#pragma once

#include <optional>
#include <span>

#include "moc/element.h"

namespace moc {

class TankLevel {
 public:
  // area: m²; resistance: r of the connection, s²/m⁵; levels in m of head. `level` none: the
  // head of the node at the first step, where a steady line stands. `inflow` false: a check
  // valve lets the tank feed the line only.
  TankLevel(double area, double resistance, std::optional<double> level,
            std::optional<double> overflow, std::optional<double> bottom, bool inflow);

  // The node at `time` with the tank beside it; the level follows by the trapezoidal rule.
  void Solve(double time, std::span<const PipeEnd> ends, NodeAnswer& answer);
  // The step at `time` of a tank that no pipe joins: the flow into it (m³/s) is what the machines
  // joined to it send, and the surface, its spill and its emptying follow as in Solve.
  void Take(double time, double inflow);

  double level() const { return level_; }                           // m
  double flow() const { return flow_; }                             // m³/s into the tank
  double spilled_volume() const { return spilled_; }                // m³ over the overflow so far
  std::optional<double> emptied_at() const { return emptied_at_; }  // s, the first time

 private:
  // The step's end at the new surface `next` and flow `q`: what spills over the overflow, where
  // the surface stands, and the first time the tank is empty.
  void Settle(double time, double half_step, bool spills, double next, double q);

  double area_, resistance_;
  std::optional<double> overflow_, bottom_;
  bool inflow_;
  bool started_;
  double level_ = 0, flow_ = 0, spilled_ = 0, time_ = 0;
  std::optional<double> emptied_at_;
};

// r = ζ/(2g·A²) of a connection's loss coefficient at its bore (m); 0 without a loss.
double ConnectionResistance(double loss_coefficient, double diameter);

}  // namespace moc
