// A device beside the line (a vessel, a tank, a relief or air valve) at a junction that the file
// joins to a pump, valve or check valve without a pipe: it sits on that side of the machine's
// node (network/node_elements.h), whose head it finds with the machine as one more end.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "moc/element.h"

namespace network {

// s/m²: the slope of an end that brings a given flow into a device's node, steep beside any
// pipe's B (a/(g·A), some hundreds to thousands), so that the head the device finds moves that
// flow by a part in 10⁶ of what a pipe's would.
inline constexpr double kSourceSlope = 1e9;

// The end that brings `inflow` (m³/s; negative: takes it out) into a device's node whatever head
// near `head` (m) the device finds: a junction's demand, taken at the head of the step before.
inline moc::PipeEnd SourceEnd(double head, double inflow) {
  return {head + kSourceSlope * inflow, kSourceSlope, 0};
}

// The machine as the device's side sees it: the flow it brings into that side, linearised about
// the side's head of the step before, from the machine's law between that head held and the far
// side's characteristic at the machine's state then (a pump's speed, a valve's opening). A
// machine that passes nothing there, or whose flow would rise with the head, gives a source of
// the flow it brings at that head.
moc::PipeEnd MachineEndSeenFrom(const moc::Element& machine, double time, int side,
                                const moc::PipeEnd& far, double head);

// The device and what the side keeps between steps. The device's side is solved first, with the
// machine's end above; the machine then passes between the far side and the head found, and what
// it brings differs from the end's flow by the linearisation's error. That difference enters the
// side at the next step with the junction's demand, so that no liquid is lost over the run.
class SideDevice {
 public:
  SideDevice(std::unique_ptr<moc::Element> device, double steady_head);

  // The side's head at `time`: the device among the side's pipe ends `ends[side_ends]`, its
  // demand (m³/s, taken at the head of the step before) and the machine's end; each side end's
  // flow into the node in `flows`.
  double Solve(double time, std::span<const moc::PipeEnd> ends, std::span<const int> side_ends,
               double demand, const moc::PipeEnd& machine, std::span<double> flows);
  // The flow (m³/s) that the machine brought into the side in the step just solved.
  void Settle(double machine_inflow) { carried_ = machine_inflow - machine_used_; }

  const moc::Element& device() const { return *device_; }
  double head() const { return head_; }         // m, of the step last solved
  double into_device() const { return into_; }  // m³/s, of the step last solved
  double carried() const { return carried_; }   // m³/s, entering at the next step

 private:
  std::unique_ptr<moc::Element> device_;
  double head_;
  double into_ = 0;
  double machine_used_ = 0;
  double carried_ = 0;
  std::vector<moc::PipeEnd> ends_;
  std::vector<double> flows_;
};

}  // namespace network
