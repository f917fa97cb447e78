// What sits at a node of the line: a supply or reservoir, a junction, a valve, a dead end, and
// later check valves, pumps, vessels and tanks. The engine knows this interface only:
// it hands an element the characteristics that arrive at its node at the new time and takes back
// the flows of the node's pipe ends; it never asks what kind of element it holds.
#pragma once

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <span>

namespace moc {

// A pipe end at a node, as the characteristic arriving there at the new time sees it: with q the
// flow from the pipe into the node, the head at the node is
//   H = known − b·q − loss·q|q|,
// b = a/(g·A) (the characteristic's B) and loss the fittings' coefficient between pipe and node.
struct PipeEnd {
  double known = 0;  // m: C⁺ of a pipe's outlet, C⁻ of its inlet
  double b = 0;      // s/m²
  double loss = 0;   // s²/m⁵
  // The flow into the node at which the node's head is `head`.
  double FlowAtHead(double head) const;
};

// An element's answer for a step: the node's head and the flow of each pipe end into the node.
struct NodeAnswer {
  double head = 0;          // m, piezometric; in front of a valve, its upstream side
  std::span<double> flows;  // m³/s, one per end, in the order of the ends
};

// A node whose answer is the mass balance of its ends, less a fixed outflow, while they carry no
// fittings: H = (Σ known/b − outflow) / Σ 1/b, each sum in the order of the ends, and
// q = (known − H)/b. The engine solves such nodes itself, without asking the element to.
struct PlainBalance {
  std::optional<double> outflow;  // m³/s; none: the element solves its node
  // s: the answer holds from the time asked up to this time (excluded).
  double until = std::numeric_limits<double>::infinity();
};

// The two sides of an element in line (a valve, a check valve or a pump between two pipes; a
// network's machine between two sets of pipe ends), side 0 upstream, its head the node's, and
// side 1 downstream. A side that holds a vapour cavity is held at a head of the engine's, which
// parts the two sides' heads; a side that is not follows its characteristics.
using HeldSides = std::array<std::optional<double>, 2>;  // m; none: the side is free
struct SideAnswer {
  double head[2] = {0, 0};    // m, each side's: a held one's as it was held
  double inflow[2] = {0, 0};  // m³/s into each side's cavity: what comes, less what leaves
  double through = 0;         // m³/s through the element, forward
};

class Element {
 public:
  virtual ~Element() = default;

  // The node at `time` (the new time level) from its ends' characteristics; the element keeps
  // whatever state it has (a valve's opening, later a gas volume or a pump's speed).
  virtual void Solve(double time, std::span<const PipeEnd> ends, NodeAnswer& answer) = 0;

  // The steady state of a line at `time`, for the steady start. `flow` goes through the element
  // in the line's direction (into it from the pipe before, out of it into the pipe after).
  // An element that holds a head (a reservoir; the outlet behind an end valve) gives it.
  virtual std::optional<double> SteadyHeldHead(double time) const = 0;
  // The head lost from the upstream side to the downstream side (or to the held head) at the
  // flow; a pump will give a negative loss.
  virtual double SteadyHeadLoss(double time, double flow) const = 0;
  // False when no flow can pass (a dead end, a shut valve).
  virtual bool SteadyPasses(double time) const = 0;

  // The node holding a cavity of vapour at `head`, the vapour pressure's: the flows of the pipe
  // ends into the node at that head, and the answer the flow that leaves the line through the
  // element (an end valve's discharge); the cavity grows by what leaves and shrinks by what
  // comes. The default answers nothing: no cavity opens at an element that holds its node's head
  // (a supply) or whose own state a cavity would change, and an element has a cavity only once
  // it says how. It keeps no state: to find the head of a collapse the engine tries several.
  virtual std::optional<double> SolveAtCavity(double time, std::span<const PipeEnd> ends,
                                              double head, std::span<double> flows) const;

  // An element in line: the node at `time` with each side held or free, as Solve last left the
  // element's own state (a check valve's opening, a pump's speed); the ends' flows into the node,
  // and each side's head and inflow. Held none and none, it gives Solve's liquid answer, whose
  // sides' heads the engine compares with the vapour's. Like SolveAtCavity it keeps no state, as
  // the engine tries several heads. False, the default: the element has no two sides.
  virtual bool SolveSides(double /*time*/, std::span<const PipeEnd> /*ends*/,
                          const HeldSides& /*held*/, std::span<double> /*flows*/,
                          SideAnswer& /*sides*/) const {
    return false;
  }
  // The answer of SolveSides that the engine has taken for the step in place of Solve's: what
  // the element remembers of its flow and heads (a pump's flow for its torque at the next step).
  virtual void KeepSides(const SideAnswer&) {}

  // Whether the node is a plain balance from `time` on; where it is, Solve would give that
  // balance's answer, and the engine may skip it. The default: the element solves its node.
  virtual PlainBalance PlainBalanceAt(double) const { return {}; }

  // Whether the element can sit at a node of that many pipe ends.
  virtual bool Accepts(int end_count) const = 0;
  // What the element is, for messages: an English text marked console::Translatable.
  virtual const char* Name() const = 0;
};

// The flow through a loss with Δ = b·q + s·q|q| (b, s ≥ 0, not both 0): the root of that
// quadratic with the sign of Δ, written so that it loses no digits when s·Δ is small. Inline with
// FlowAtHead: the devices' searches ask for both at every end several times a step.
inline double FlowOfHeadDifference(double difference, double b, double s) {
  if (s <= 0) return difference / b;
  if (difference == 0) return 0;  // b may be 0: the loss alone
  // q = 2Δ / (b + √(b² + 4s|Δ|)), the rationalised root: no cancellation when 4s|Δ| ≪ b².
  return 2 * difference / (b + std::sqrt(b * b + 4 * s * std::fabs(difference)));
}

inline double PipeEnd::FlowAtHead(double head) const {
  return FlowOfHeadDifference(known - head, b, loss);
}

// The sides of an element of two ends in line, its upstream end first, from the forward flow
// that `through(upstream, downstream)` passes between two characteristics: a held side's is its
// head with no slope, so that each element's law between its ends serves for its sides too.
template <typename Through>
void SolveInLineSides(std::span<const PipeEnd> ends, const HeldSides& held, std::span<double> flows,
                      SideAnswer& sides, const Through& through) {
  PipeEnd side[2] = {ends[0], ends[1]};
  for (int s = 0; s < 2; ++s) {
    if (held[s]) side[s] = {*held[s], 0, 0};
  }
  const double q = through(side[0], side[1]);
  sides.through = q;
  const double lost[2] = {ends[0].loss * q * std::fabs(q), ends[1].loss * q * std::fabs(q)};
  sides.head[0] = held[0] ? *held[0] : ends[0].known - ends[0].b * q - lost[0];
  sides.head[1] = held[1] ? *held[1] : ends[1].known + ends[1].b * q + lost[1];
  flows[0] = held[0] ? ends[0].FlowAtHead(*held[0]) : q;
  flows[1] = held[1] ? ends[1].FlowAtHead(*held[1]) : -q;
  sides.inflow[0] = held[0] ? flows[0] - q : 0;
  sides.inflow[1] = held[1] ? flows[1] + q : 0;
}

// Each end's flow into a node at the head, and nothing that leaves otherwise: the cavity of a
// node where the pipe ends meet and nothing else flows (a junction, a dead end).
double EndFlowsAtHead(std::span<const PipeEnd> ends, double head, std::span<double> flows);

}  // namespace moc
