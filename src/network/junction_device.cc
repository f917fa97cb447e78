// The devices at a network's junctions.
#include "network/junction_device.h"

#include <string>
#include <utility>

#include "console/error.h"
#include "console/message_catalog.h"
#include "network/machine_side_device.h"

namespace network {
namespace {

using console::LocalizedFormat;

}  // namespace

void RefuseDevice(const moc::DeviceTable& table, const moc::Device& device,
                  const std::string& problem) {
  throw console::Error(LocalizedFormat("%s: row %d (%s): %s", table.file_name.c_str(), device.row,
                                       device.name.c_str(), problem.c_str()));
}

JunctionDevice::JunctionDevice(std::unique_ptr<moc::Element> device, JunctionDraws draws,
                               double steady_head)
    : device_(std::move(device)), draws_(std::move(draws)), head_(steady_head) {
  drawn_ = draws_.At(0, head_).flow;
}

std::span<const moc::PipeEnd> JunctionDevice::WithDemand(double time,
                                                         std::span<const moc::PipeEnd> ends) const {
  ends_.assign(ends.begin(), ends.end());
  ends_.push_back(SourceEnd(head_, -draws_.At(time, head_).flow));
  return ends_;
}

void JunctionDevice::Solve(double time, std::span<const moc::PipeEnd> ends,
                           moc::NodeAnswer& answer) {
  const std::span<const moc::PipeEnd> all = WithDemand(time, ends);
  flows_.resize(all.size());
  moc::NodeAnswer inner{0, flows_};
  device_->Solve(time, all, inner);
  for (size_t k = 0; k < ends.size(); ++k) answer.flows[k] = flows_[k];
  answer.head = head_ = inner.head;
  drawn_ = -flows_.back();
}

std::optional<double> JunctionDevice::SolveAtCavity(double time, std::span<const moc::PipeEnd> ends,
                                                    double head, std::span<double> flows) const {
  const std::span<const moc::PipeEnd> all = WithDemand(time, ends);
  std::vector<double> inner(all.size());
  const std::optional<double> leaving = device_->SolveAtCavity(time, all, head, inner);
  if (!leaving) return std::nullopt;
  for (size_t k = 0; k < ends.size(); ++k) flows[k] = inner[k];
  return *leaving - inner.back();
}

}  // namespace network
