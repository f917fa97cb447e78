// A network's junctions and the nodes of its pumps and valves in the engine.
#include "network/node_elements.h"

#include <cmath>
#include <limits>

#include "console/message_catalog.h"

namespace network {
namespace {

// A reservoir's side as a characteristic: the head held whatever the flow, but for a slope far
// below any pipe's B (s/m²) that keeps the machine's equations those of two characteristics.
constexpr double kHeldSlope = 1e-9;
// The least pressure head (m) at which an orifice's slope is taken: √ has none at 0.
constexpr double kLeastOrificeHead = 1e-6;

// A side's pipe ends added into one characteristic less the side's draw:
// Σ (known_k − H)/b_k − draw = (known − H)/b with 1/b = Σ 1/b_k.
moc::PipeEnd JoinedEnds(std::span<const moc::PipeEnd> ends, const std::vector<int>& side_ends,
                        double draw) {
  // Each end brings (known − H)/b, so conductances 1/b add. Ends with known 100 and 90 m and b =
  // 200 s/m² each, less a draw of 0.05 m³/s, give conductance 0.01 and weighted 0.95, hence b =
  // 100 and known = 100·(0.95 − 0.05) = 90 m. At least one end is needed: with none the
  // conductance is 0.
  double conductance = 0, weighted = 0;
  for (const int k : side_ends) {
    conductance += 1 / ends[k].b;
    weighted += ends[k].known / ends[k].b;
  }
  const double b = 1 / conductance;
  return {b * (weighted - draw), b, 0};
}

moc::Draw OrificeDraw(double coefficient, double head) {
  if (!(head > 0) || coefficient <= 0) return {};
  const double root = std::sqrt(head);
  // Only the slope uses the floored head; the flow keeps the true root and so still falls to 0
  // with the head.
  return {coefficient * root, coefficient / (2 * std::sqrt(std::fmax(head, kLeastOrificeHead)))};
}

}  // namespace

double JunctionDraws::DemandAt(double time) const {
  double now = demand;
  for (const Change& change : demand_changes) {
    // No early exit: the last change already due wins, which is why the list must be in order of
    // time. A change counts from its very instant.
    if (time >= change.time) now = change.demand;
  }
  return now;
}

// Strictly later times only, the counterpart of the >= in DemandAt: a change at `time` itself is
// already in force. Infinity means that nothing changes any more.
double JunctionDraws::NextChangeAfter(double time) const {
  double next = std::numeric_limits<double>::infinity();
  for (const Change& change : demand_changes) {
    if (change.time > time) next = std::fmin(next, change.time);
  }
  if (burst_time && *burst_time > time) next = std::fmin(next, *burst_time);
  return next;
}

bool JunctionDraws::DependsOnHead(double time) const {
  return orifice_head || emitter_coefficient > 0 || (burst_time && time >= *burst_time);
}

moc::Draw JunctionDraws::At(double time, double head) const {
  const double pressure_head = head - elevation;
  const double wanted = DemandAt(time);
  moc::Draw draw;
  // A zero demand or an inflow (negative) stays fixed even where an orifice head is given.
  if (orifice_head && wanted > 0) {
    // Dividing by the root of the steady head makes the orifice pass exactly the demand there:
    // 0.02 m³/s at 16 m gives a coefficient of 0.005, and so 0.01 m³/s at 4 m.
    draw = OrificeDraw(wanted / std::sqrt(*orifice_head), pressure_head);
  } else {
    draw.flow = wanted;
  }
  if (emitter_coefficient > 0 && pressure_head > 0) {
    draw.flow += emitter_coefficient * std::pow(pressure_head, emitter_exponent);
    // The derivative of C·h^γ. With γ below 1 its power is negative and would grow without bound
    // as the head nears 0, hence the floor.
    draw.slope += emitter_exponent * emitter_coefficient *
                  std::pow(std::fmax(pressure_head, kLeastOrificeHead), emitter_exponent - 1);
  }
  if (burst_time && time >= *burst_time) {
    const moc::Draw burst = OrificeDraw(burst_coefficient, pressure_head);
    draw.flow += burst.flow;
    draw.slope += burst.slope;
  }
  return draw;
}

void DrawingJunction::Solve(double time, std::span<const moc::PipeEnd> ends,
                            moc::NodeAnswer& answer) {
  if (!draws_.DependsOnHead(time)) {
    // A fixed outflow from ends without fittings: the mass balance is linear in the head.
    double conductance = 0, weighted = 0;
    bool linear = true;
    for (const moc::PipeEnd& end : ends) {
      // A single end with a loss makes the flows nonlinear in the head and sends the whole node to
      // the general balance.
      linear = linear && end.loss == 0;
      conductance += 1 / end.b;
      weighted += end.known / end.b;
    }
    if (linear) {
      // Σ (known − H)/b = demand, solved for H.
      answer.head = (weighted - draws_.DemandAt(time)) / conductance;
      for (size_t k = 0; k < ends.size(); ++k) {
        answer.flows[k] = (ends[k].known - answer.head) / ends[k].b;
      }
      return;
    }
  }
  moc::BalanceWithDraw(
      ends, [&](double head) { return draws_.At(time, head); }, answer);
}

moc::PlainBalance DrawingJunction::PlainBalanceAt(double time) const {
  // Once it depends on the head it always will: an orifice, an emitter or an open burst stays.
  if (draws_.DependsOnHead(time)) return {};
  // The end of validity includes the burst's opening, so the fixed demand is not relied on past
  // the moment the draw starts to follow the head.
  return {draws_.DemandAt(time), draws_.NextChangeAfter(time)};
}

std::optional<double> DrawingJunction::SolveAtCavity(double time,
                                                     std::span<const moc::PipeEnd> ends,
                                                     double head, std::span<double> flows) const {
  // The head is given here, so nothing is balanced: the draw at that head is returned beside the
  // pipe ends' flows.
  moc::EndFlowsAtHead(ends, head, flows);
  return draws_.At(time, head).flow;
}

const char* DrawingJunction::Name() const { return console::Translatable("network junction"); }

LinkNode::LinkNode(std::unique_ptr<moc::Element> machine, LinkSide upstream, LinkSide downstream,
                   bool floor)
    : machine_(std::move(machine)),
      sides_{std::move(upstream), std::move(downstream)},
      floor_(floor) {
  for (int side = 0; side < 2; ++side) {
    if (sides_[side].held_head) head_[side] = *sides_[side].held_head;
  }
}

// These heads matter beyond reporting: the first step takes each side's draw at them.
void LinkNode::StartAt(double upstream_head, double downstream_head, double flow) {
  head_[0] = upstream_head;
  head_[1] = downstream_head;
  flow_ = flow;
}

moc::PipeEnd LinkNode::Joined(double time, int side, std::span<const moc::PipeEnd> ends) {
  const LinkSide& s = sides_[side];
  // A reservoir returns before its draw is touched, so draw_ stays 0 for that side. Its slope
  // moves the head by only 1e-9 m for 1 m³/s.
  if (s.held_head) return {*s.held_head, kHeldSlope, 0};
  // Taking the draw at the previous head makes it a constant, which keeps the side a single linear
  // characteristic.
  draw_[side] = s.draws.At(time, head_[side]).flow;
  return JoinedEnds(ends, s.ends, draw_[side]);
}

const SideDevice* LinkNode::side_device() const {
  for (const LinkSide& side : sides_) {
    if (side.device) return side.device.get();
  }
  return nullptr;
}

void LinkNode::SolveWithDevice(double time, int side, std::span<const moc::PipeEnd> ends,
                               moc::NodeAnswer& answer) {
  const int far = 1 - side;
  moc::PipeEnd joined[2];
  joined[far] = Joined(time, far, ends);
  SideDevice& device = *sides_[side].device;
  // Joined is not called for the device's side, so its draw has to be stored here, before
  // head_[side] is overwritten.
  draw_[side] = sides_[side].draws.At(time, head_[side]).flow;
  const moc::PipeEnd machine_end =
      MachineEndSeenFrom(*machine_, time, side, joined[far], head_[side]);
  head_[side] = device.Solve(time, ends, sides_[side].ends, draw_[side], machine_end, answer.flows);
  // The machine's one step of its own state, between the far side and the device's head.
  joined[side] = {head_[side], kHeldSlope, 0};
  double machine_flows[2];
  moc::NodeAnswer through{0, std::span<double>(machine_flows, 2)};
  machine_->Solve(time, joined, through);
  flow_ = machine_flows[0];
  // Machine flows count as positive out of a side into the machine; the sign is turned to give the
  // flow towards the device's side.
  device.Settle(-machine_flows[side]);
  head_[far] = joined[far].known - joined[far].b * machine_flows[far];
  for (const int k : sides_[far].ends) {
    answer.flows[k] = (ends[k].known - head_[far]) / ends[k].b;
  }
  answer.head = head_[0];
}

void LinkNode::Solve(double time, std::span<const moc::PipeEnd> ends, moc::NodeAnswer& answer) {
  for (int side = 0; side < 2; ++side) {
    if (sides_[side].device) return SolveWithDevice(time, side, ends, answer);
  }
  // Both sides are joined before either head_ is updated, so both draws belong to the step before.
  const moc::PipeEnd joined[2] = {Joined(time, 0, ends), Joined(time, 1, ends)};
  double machine_flows[2];
  moc::NodeAnswer through{0, std::span<double>(machine_flows, 2)};
  machine_->Solve(time, joined, through);
  flow_ = machine_flows[0];
  for (int side = 0; side < 2; ++side) {
    // With known = 90 m, b = 100 and 0.1 m³/s into the machine the head is 80 m. Ends of known 100
    // and 90 m with b = 200 then bring 0.1 + 0.05 = 0.15 m³/s: the machine's 0.1 and a draw of
    // 0.05.
    head_[side] = joined[side].known - joined[side].b * machine_flows[side];
    for (const int k : sides_[side].ends) {
      answer.flows[k] = (ends[k].known - head_[side]) / ends[k].b;
    }
  }
  answer.head = head_[0];
}

std::optional<double> LinkNode::SolveAtCavity(double, std::span<const moc::PipeEnd> ends,
                                              double head, std::span<double> flows) const {
  if (!floor_ || side_device() != nullptr) return std::nullopt;
  return moc::EndFlowsAtHead(ends, head, flows);
}

bool LinkNode::SolveSides(double time, std::span<const moc::PipeEnd> ends,
                          const moc::HeldSides& held, std::span<double> flows,
                          moc::SideAnswer& sides) const {
  if (side_device() != nullptr) return false;
  moc::PipeEnd joined[2];
  bool holds[2] = {false, false};
  for (int side = 0; side < 2; ++side) {
    const LinkSide& s = sides_[side];
    if (s.held_head) {
      joined[side] = {*s.held_head, kHeldSlope, 0};
    } else if (held[side]) {
      // Slope 0 fixes the head exactly, whatever flow the machine takes.
      joined[side] = {*held[side], 0, 0};
      holds[side] = true;
    } else {
      // Uses the draw stored by Solve: head_ already holds that step's result, and a draw taken
      // afresh at it could differ from the one Solve balanced.
      joined[side] = JoinedEnds(ends, s.ends, draw_[side]);
    }
  }
  double machine_flows[2];
  moc::SideAnswer machine;
  // The held heads are already in the joined ends, so the machine itself is given no held sides.
  if (!machine_->SolveSides(time, joined, {}, machine_flows, machine)) return false;
  sides.through = machine.through;
  for (int side = 0; side < 2; ++side) {
    const double head = holds[side] ? *held[side] : machine.head[side];
    double inflow = -draw_[side] - machine_flows[side];
    for (const int k : sides_[side].ends) {
      flows[k] = (ends[k].known - head) / ends[k].b;
      inflow += flows[k];
    }
    sides.head[side] = head;
    // A held side need not balance: ends bringing 0.12 m³/s against a draw of 0.05 and a machine
    // flow of 0.1 leave −0.03. Other sides report 0.
    sides.inflow[side] = holds[side] ? inflow : 0;
  }
  return true;
}

// SolveSides is const and changes no state here, so an answer takes effect only through this call;
// the next step's draws then start from these heads.
void LinkNode::KeepSides(const moc::SideAnswer& sides) {
  head_[0] = sides.head[0];
  head_[1] = sides.head[1];
  flow_ = sides.through;
  machine_->KeepSides(sides);
}

}  // namespace network
