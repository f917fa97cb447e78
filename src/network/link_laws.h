// The head each link loses at a flow, and how fast that loss grows with the flow (what Newton's
// method of the steady state needs): pipes by the three head-loss formulas, minor losses,
// general-purpose valves by their loss curve, pumps by their head curve or power.
#pragma once

#include <vector>

#include "network/network_model.h"

namespace network {

// h(q) from the link's start node to its end node and dh/dq, both for the flow q (m³/s).
struct HeadLoss {
  double head = 0;      // m
  double gradient = 0;  // s/m²
};

// The turbulent friction factor of the Darcy–Weisbach formula.
enum class TurbulentFriction { kSwameeJain, kColebrook };

// Darcy's friction factor f at a Reynolds number and relative roughness ε/D, and df/dRe:
// 64/Re up to Re 2000, the turbulent law from 4000, and between them the cubic that meets both
// with their slopes, so that the factor and its slope have no jump.
struct FrictionFactor {
  double f = 0;
  double slope = 0;  // df/dRe
};
FrictionFactor DarcyFrictionFactor(double reynolds, double relative_roughness,
                                   TurbulentFriction law);

// A pipe's friction loss by the file's formula; the liquid's viscosity enters Darcy–Weisbach only.
HeadLoss PipeFrictionLoss(const Link& pipe, HeadLossFormula formula, double kinematic_viscosity,
                          TurbulentFriction law, double flow);

// ζ velocity heads at the bore `diameter`: ζ·v²/2g.
HeadLoss MinorLoss(double coefficient, double diameter, double flow);

// A curve read as straight pieces between its points and their extension past its ends, at x.
struct CurveValue {
  double y = 0;
  double slope = 0;
};
CurveValue PiecewiseLinear(const std::vector<CurvePoint>& points, double x);

// A general-purpose valve: its curve's head loss at |q|, the same either way.
HeadLoss CurveLoss(const std::vector<CurvePoint>& curve, double flow);

// The node whose head a pressure valve holds, a reducing valve's end node and a sustaining
// valve's start node, −1 for another link; and that head, its setting above the node.
int PressureValveNode(const Link& link);
double PressureValveHead(const NetworkModel& model, const Link& link);

// A pump's head gain over its curve, fitted once: one point is the design point of a curve
// gain = a − b·q² through (0, 4/3·h), (q, h) and (2q, 0); three points from a zero flow are
// fitted as gain = a − b·q^c through all three; other curves are straight pieces between their
// points. A constant-power pump gains P/(ρ·g·q). Speed s scales the curve by the affinity laws.
class PumpLaw {
 public:
  PumpLaw(const Link& pump, double liquid_density);
  // The gain at no flow and the pump's speed; for a constant-power pump, unbounded.
  double ShutoffHead(double speed) const;
  bool HasShutoff() const { return power_ == 0; }
  // The loss start → end, −gain, and its gradient, at a speed above 0; a flow backwards meets
  // the curve's start.
  HeadLoss Loss(double speed, double flow) const;
  // A flow to start Newton's method from: the curve's middle point (a constant-power pump's is
  // 10 l/s).
  double DesignFlow() const;

 private:
  double a_ = 0, b_ = 0, c_ = 0;    // gain = a − b·q^c, where b_ > 0
  std::vector<CurvePoint> points_;  // the pieces otherwise
  double power_ = 0;                // W, a constant-power pump
  double specific_weight_ = 0;      // N/m³
  double design_flow_ = 0.01;       // m³/s
};

}  // namespace network
