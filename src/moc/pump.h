// A centrifugal pump at a node: at the supply end, drawing from a suction reservoir into the
// pipe that starts there, or in line between the outlet of one pipe (its suction) and the inlet
// of the next. Its motor holds its speed (rated, or a table of speed against time) until a trip,
// after which the speed falls by the torque balance I·dω/dt = −T of the rotating parts; head and
// torque come from its complete characteristic in all four quadrants, with its own head–flow
// curve where it pumps forward.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "moc/element.h"
#include "moc/liquid.h"
#include "moc/suter_curves.h"
#include "moc/suter_sets.h"
#include "moc/table.h"

namespace moc {

// Named as the columns of a table of devices will be.
struct PumpParameters {
  // Head (m) against flow (m³/s) at the rated speed, flows rising from 0 or more: three rows are
  // the parabola through them, more are joined by straight lines.
  Table curve;
  double rated_flow_m3s = 0;  // the best efficiency point; its head is the curve's there
  double rated_speed_rpm = 0;
  double rated_efficiency = 0.8;  // gives the rated torque ρ·g·Q_R·H_R/(η·ω_R)
  double inertia_kgm2 = 0;        // pump, motor and the water in the impeller
  std::optional<double> trip_s;   // when the motor loses its power
  Table speed;                    // s → rpm until the trip; none: the rated speed
  bool check_valve = true;        // at the discharge, shutting at once as the flow reverses
  // The suction reservoir's head (m) of a pump at the supply end; none: a pump in line.
  std::optional<double> suction_head_m;
  // Which shipped set of Suter's curves gives its complete characteristic: the one named here
  // ("radial"), or else the one nearest its specific speed, which is this one (SpecificSpeed's
  // units) or else the one of its rated speed, flow and head.
  std::string suter_set;
  std::optional<double> specific_speed;
};

// Throws console::Error naming the parameter and its value.
void CheckPump(const PumpParameters& pump);

class Pump final : public Element {
 public:
  Pump(const Liquid& liquid, const PumpParameters& pump);

  void Solve(double time, std::span<const PipeEnd> ends, NodeAnswer& answer) override;
  std::optional<double> SteadyHeldHead(double) const override { return suction_head_; }
  double SteadyHeadLoss(double time, double flow) const override;
  bool SteadyPasses(double) const override { return true; }
  // In line, its suction side or its discharge side may hold a cavity, at the speed that Solve
  // found for the step from its torque.
  bool SolveSides(double time, std::span<const PipeEnd> ends, const HeldSides& held,
                  std::span<double> flows, SideAnswer& sides) const override;
  void KeepSides(const SideAnswer& sides) override;
  bool Accepts(int end_count) const override { return end_count == (suction_head_ ? 1 : 2); }
  const char* Name() const override;

  double speed_rpm() const { return speed_ * rated_speed_; }
  double flow() const { return flow_; }  // m³/s, forward
  double head() const { return head_; }  // m, discharge above suction
  double torque() const;                 // N·m, on the impeller from the liquid
  double rated_head() const { return rated_head_; }
  double rated_torque() const { return rated_torque_; }
  // The specific speed that chose the set (SpecificSpeed's units), and the set: what a run's
  // record says of the pump's characteristic.
  double specific_speed() const { return specific_speed_; }
  const char* suter_set() const { return set_->name; }
  const SuterCurves& characteristic() const { return set_->curves; }
  // The pump's head (m) at a relative speed and a flow (m³/s).
  double HeadAt(double speed, double flow) const;

 private:
  // The relative speed that the motor holds at a time, while it has power.
  double DrivenSpeed(double time) const;
  double CurveHead(double flow) const;  // m at the rated speed
  // WH between the curve and Suter's: the curve's where it is given, Suter's beyond, scaled to
  // meet the curve at the edges of its range and back to itself a quadrant away.
  double BlendedHead(double speed, double flow) const;
  // The flow at a relative speed between the ends' characteristics.
  double FlowAtSpeed(double speed, std::span<const PipeEnd> ends) const;
  // The run-down's speed at the step's end, by the implicit step, where the trapezoid's
  // fixed-point steps do not settle; per_torque: Δt/(I·ω_R).
  double ImplicitRunDownSpeed(double per_torque,
                              const std::function<double(double)>& torque_at) const;

  Table curve_;
  double parabola_[3] = {0, 0, 0};  // H = a + b·Q + c·Q² for a curve of three rows
  double rated_flow_, rated_speed_, rated_head_, rated_torque_, inertia_;
  double rated_omega_;  // rad/s
  double specific_speed_ = 0;
  const SuterSet* set_ = nullptr;  // one of ShippedSuterSets()
  std::optional<double> trip_;
  Table speed_table_;
  bool check_valve_;
  std::optional<double> suction_head_;
  double curve_top_angle_ = 90, bottom_gap_ = 1, top_gap_ = 1;
  double speed_ = 1, flow_ = 0, head_ = 0, time_ = 0;
  bool started_ = false;
};

}  // namespace moc
