// A device at one side of a pump's or valve's node.
#include "network/machine_side_device.h"

#include <cmath>
#include <utility>

namespace network {
namespace {

// m: the rise of the held head over which the machine's flow is differenced.
constexpr double kProbeRise = 1e-3;

double InflowAtHead(const moc::Element& machine, double time, int side, const moc::PipeEnd& far,
                    double head) {
  // The held side's own end is never used but for the flow it would bring at the held head.
  moc::PipeEnd ends[2] = {{head, 1, 0}, {head, 1, 0}};
  ends[1 - side] = far;
  moc::HeldSides held;
  held[static_cast<size_t>(side)] = head;
  double flows[2];
  moc::SideAnswer answer;
  machine.SolveSides(time, ends, held, flows, answer);
  // Forward flow leaves the upstream side and enters the downstream one.
  return side == 0 ? -answer.through : answer.through;
}

}  // namespace

moc::PipeEnd MachineEndSeenFrom(const moc::Element& machine, double time, int side,
                                const moc::PipeEnd& far, double head) {
  const double at = InflowAtHead(machine, time, side, far, head);
  const double above = InflowAtHead(machine, time, side, far, head + kProbeRise);
  const double slope = (above - at) / kProbeRise;  // m²/s, negative where the machine yields
  const double b = slope < -1 / kSourceSlope ? -1 / slope : kSourceSlope;
  // (known − H)/b = the flow it brings at H = head.
  return {head + b * at, b, 0};
}

SideDevice::SideDevice(std::unique_ptr<moc::Element> device, double steady_head)
    : device_(std::move(device)), head_(steady_head) {}

double SideDevice::Solve(double time, std::span<const moc::PipeEnd> ends,
                         std::span<const int> side_ends, double demand, const moc::PipeEnd& machine,
                         std::span<double> flows) {
  ends_.clear();
  for (const int k : side_ends) ends_.push_back(ends[static_cast<size_t>(k)]);
  // The demand leaves, and the machine's flow of the step before that its end missed enters.
  ends_.push_back(SourceEnd(head_, carried_ - demand));
  ends_.push_back(machine);
  flows_.assign(ends_.size(), 0);
  moc::NodeAnswer answer{0, flows_};
  device_->Solve(time, ends_, answer);
  into_ = 0;
  for (const double q : flows_) into_ += q;
  for (size_t k = 0; k < side_ends.size(); ++k)
    flows[static_cast<size_t>(side_ends[k])] = flows_[k];
  machine_used_ = flows_.back();
  head_ = answer.head;
  return head_;
}

}  // namespace network
