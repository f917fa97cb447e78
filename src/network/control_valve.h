// A network's control valve acting during the transient, between the two characteristics of a
// pump's or valve's node (LinkNode): a pressure reducing valve holds the head behind it, a
// pressure sustaining valve the head before it and a flow control valve its flow, each while the
// heads across it allow and fully open where they do not; a general valve follows its curve of
// head loss against flow. A pressure valve passes no flow backwards: it shuts.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "moc/element.h"
#include "network/network_model.h"

namespace network {

struct ControlValveParameters {
  enum class Control {
    kDownstreamHead,  // a reducing valve: the head behind it
    kUpstreamHead,    // a sustaining valve: the head before it
    kFlow,            // a flow control valve
    kLossCurve,       // a general valve: no control, its curve
  };
  Control control = Control::kDownstreamHead;
  double diameter = 0;   // m, the bore the open loss refers to
  double open_loss = 0;  // ζ of the fully open valve
  double setting = 0;    // m: the head held (piezometric); m³/s for the flow control valve
  std::vector<CurvePoint> loss_curve;  // flow m³/s → head loss m, for the general valve
  // s: the time the valve takes for a full stroke, which bounds how fast its opening follows
  // what its control asks: it closes the gap as a lag of this time, a full stroke's gap at a
  // full stroke in stroke_s. 0 is ideal control, the held value met at every step. A curve's
  // valve has no opening to move and ignores it.
  double stroke_s = 0;
  // An event that takes the valve out of its control: from the start, its conductance falls
  // linearly from what it was then to nothing over the duration (0: at once).
  std::optional<double> closing_start_s;
  double closing_duration_s = 0;
};

// The control a valve of the file keeps in the transient: its type's, unless the file fixes it
// OPEN or CLOSED (a general valve keeps its curve unless CLOSED); none for a throttle valve,
// which keeps its loss, or a valve the file fixes.
std::optional<ControlValveParameters::Control> ControlOf(const Link& valve);

// The parameters of a valve that ControlOf gives a control: its bore (1 m where the file gives
// none), its minor loss as the open loss (at least `least_open_loss`), its setting as the head
// or flow held, its curve.
ControlValveParameters ControlValveParametersOf(const NetworkModel& model, const Link& valve,
                                                double least_open_loss);

class ControlValve final : public moc::Element {
 public:
  // The steady state's flow through the valve and its head loss start the opening, so that a
  // steady network stays steady. Throws console::Error for a diameter or an open loss that is
  // not above zero, a negative stroke or closing, or a curve's valve without a curve.
  ControlValve(ControlValveParameters parameters, double steady_flow, double steady_loss);

  // ends[0] is upstream, ends[1] downstream; the flow runs from the first to the second.
  void Solve(double time, std::span<const moc::PipeEnd> ends, moc::NodeAnswer& answer) override;
  std::optional<double> SteadyHeldHead(double) const override { return std::nullopt; }
  double SteadyHeadLoss(double, double flow) const override;
  bool SteadyPasses(double) const override { return conductance_ > 0; }
  // With a vapour cavity on a side, the valve passes what the opening its control found for the
  // step passes between the two sides.
  bool SolveSides(double time, std::span<const moc::PipeEnd> ends, const moc::HeldSides& held,
                  std::span<double> flows, moc::SideAnswer& sides) const override;
  void KeepSides(const moc::SideAnswer& sides) override { flow_ = sides.through; }
  bool Accepts(int end_count) const override { return end_count == 2; }
  const char* Name() const override;

  // m³/s per √m of the step last solved: q = G·√ΔH across the valve.
  double conductance() const { return conductance_; }
  // Of the fully open valve; 0 for a curve's valve, which has no opening.
  double open_conductance() const { return open_conductance_; }

 private:
  struct Through {
    double flow = 0;         // m³/s
    double conductance = 0;  // that passes it at the heads the ends then have
  };
  Through AtConductance(std::span<const moc::PipeEnd> ends, double conductance) const;
  Through Controlled(std::span<const moc::PipeEnd> ends) const;
  Through AlongCurve(std::span<const moc::PipeEnd> ends) const;
  // The conductance that passes the flow at the heads the ends then have, at most the open
  // valve's.
  double ImpliedConductance(std::span<const moc::PipeEnd> ends, double flow) const;
  // A pressure valve's check: nothing flows backwards through it.
  bool OneWay() const;

  ControlValveParameters parameters_;
  double open_conductance_ = 0;
  double conductance_ = 0;
  double flow_ = 0;                     // m³/s of the step last solved
  double time_ = 0;                     // s, of the step last solved
  std::optional<double> closing_from_;  // the conductance when the closing began
};

}  // namespace network
