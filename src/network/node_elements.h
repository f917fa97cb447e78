// The elements that a network's nodes put into the characteristics engine beyond its own: a
// junction that draws its demand, emitter and burst from the line, and the node of a pump or a
// valve, which the file joins straight to two nodes without a pipe between, so that the engine
// sees those two nodes' pipe ends at one node of its own with the machine between its two sides.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "moc/element.h"
#include "moc/side_draw.h"
#include "network/machine_side_device.h"

namespace network {

// What a junction draws from the line at a head: its demand (fixed, or through an orifice that
// passes it at the steady pressure), its emitter, and a burst once it has opened. Every term
// grows with the head or holds, as moc::BalanceWithDraw needs.
struct JunctionDraws {
  double elevation = 0;  // m
  double demand = 0;     // m³/s at the start; negative is an inflow
  // A pressure-dependent demand: the steady pressure head (m) at which it is `demand`; none: fixed.
  std::optional<double> orifice_head;
  double emitter_coefficient = 0;  // m³/s per m^exponent of pressure head
  double emitter_exponent = 0.5;
  struct Change {
    double time = 0;    // s
    double demand = 0;  // m³/s from then on
  };
  std::vector<Change> demand_changes;  // in the order of time
  std::optional<double> burst_time;    // s
  double burst_coefficient = 0;        // m^2.5/s: q = coefficient·√(pressure head)

  double DemandAt(double time) const;
  // s: the first time after `time` at which DemandAt or DependsOnHead may answer otherwise.
  double NextChangeAfter(double time) const;
  // Whether the draw changes with the head at `time`: an orifice, an emitter, an open burst.
  bool DependsOnHead(double time) const;
  moc::Draw At(double time, double head) const;
};

class DrawingJunction final : public moc::Element {
 public:
  explicit DrawingJunction(JunctionDraws draws) : draws_(std::move(draws)) {}

  void Solve(double time, std::span<const moc::PipeEnd> ends, moc::NodeAnswer& answer) override;
  std::optional<double> SteadyHeldHead(double) const override { return std::nullopt; }
  double SteadyHeadLoss(double, double) const override { return 0; }
  bool SteadyPasses(double) const override { return true; }
  std::optional<double> SolveAtCavity(double time, std::span<const moc::PipeEnd> ends, double head,
                                      std::span<double> flows) const override;
  // Plain while its demand is fixed and no burst has opened: up to the demand's next change.
  moc::PlainBalance PlainBalanceAt(double time) const override;
  bool Accepts(int end_count) const override { return end_count >= 1; }
  const char* Name() const override;

 private:
  JunctionDraws draws_;
};

// One side of a pump or valve: the pipe ends of its node (indices among the engine node's ends)
// and what the node draws, or the head of a reservoir, which holds whatever flows.
struct LinkSide {
  std::vector<int> ends;
  std::optional<double> held_head;  // m
  JunctionDraws draws;
  std::unique_ptr<SideDevice> device;  // beside the line at this side, or none
};

// The machine between two sides: each side's pipe ends meet at one head, and their
// characteristics add up to one (they carry no fittings), so that the machine, an element of two
// ends (a pump, a valve, a check valve), solves the node between two characteristics as it does
// in line. A side's draw is taken at its head of the step before. The node's head is the
// upstream side's. A side with a device (one side at most) is solved by the device first, and
// its node holds no vapour cavity: the device's law would have to be solved again at each head
// that the engine tries.
class LinkNode final : public moc::Element {
 public:
  // floor: the run holds heads at the vapour pressure's floor rather than opening cavities.
  LinkNode(std::unique_ptr<moc::Element> machine, LinkSide upstream, LinkSide downstream,
           bool floor);

  void Solve(double time, std::span<const moc::PipeEnd> ends, moc::NodeAnswer& answer) override;
  std::optional<double> SteadyHeldHead(double) const override { return std::nullopt; }
  double SteadyHeadLoss(double, double) const override { return 0; }
  bool SteadyPasses(double) const override { return true; }
  // With the floor (no vapour cavities), each pipe end's head is held at the vapour pressure's
  // as at any node.
  std::optional<double> SolveAtCavity(double time, std::span<const moc::PipeEnd> ends, double head,
                                      std::span<double> flows) const override;
  // With vapour cavities, each side may hold one (a reservoir's side holds its head): a held
  // side's pipe ends meet at the held head, the machine passes its flow between the two sides,
  // and a side's inflow is what its pipe ends bring less its draw and the machine's flow.
  bool SolveSides(double time, std::span<const moc::PipeEnd> ends, const moc::HeldSides& held,
                  std::span<double> flows, moc::SideAnswer& sides) const override;
  void KeepSides(const moc::SideAnswer& sides) override;
  bool Accepts(int end_count) const override { return end_count >= 1; }
  const char* Name() const override { return machine_->Name(); }

  const moc::Element& machine() const { return *machine_; }
  // The device beside the line at a side, if any.
  const SideDevice* side_device() const;
  // m, of the step last solved; the start's before the first.
  double side_head(int side) const { return head_[side]; }
  double flow() const { return flow_; }  // m³/s through the machine, forward, of the last step
  // The steady state's heads of the two sides and flow through the machine.
  void StartAt(double upstream_head, double downstream_head, double flow);

 private:
  // The step with a device at `side`.
  void SolveWithDevice(double time, int side, std::span<const moc::PipeEnd> ends,
                       moc::NodeAnswer& answer);
  // A side as one characteristic: its pipe ends added into one less its draw at the head of the
  // step before (kept for the cavities' sides), or a reservoir's head.
  moc::PipeEnd Joined(double time, int side, std::span<const moc::PipeEnd> ends);

  std::unique_ptr<moc::Element> machine_;
  LinkSide sides_[2];
  double head_[2] = {0, 0};
  double draw_[2] = {0, 0};  // m³/s, each side's draw of the step last solved
  double flow_ = 0;
  bool floor_;
};

}  // namespace network
