// The devices at a network's junctions.
#include "network/junction_device.h"

#include <string>
#include <utility>

#include "console/error.h"
#include "console/message_catalog.h"

namespace network {
namespace {

using console::Localized;
using console::LocalizedFormat;

// s/m²: the demand's end, steep beside any pipe's B (a/(g·A), some hundreds to thousands), so
// that the head the device finds moves its flow by a part in 10⁶ of what a pipe's would.
constexpr double kDemandSlope = 1e9;

bool SitsBeside(moc::DeviceKind kind) {
  return kind != moc::DeviceKind::kCheckValve && kind != moc::DeviceKind::kPump &&
         kind != moc::DeviceKind::kInlineValve;
}

}  // namespace

void RefuseDevice(const moc::DeviceTable& table, const moc::Device& device,
                  const std::string& problem) {
  throw console::Error(LocalizedFormat("%s: row %d (%s): %s", table.file_name.c_str(), device.row,
                                       device.name.c_str(), problem.c_str()));
}

std::vector<int> DevicesByNode(const NetworkModel& model, const moc::DeviceTable& table) {
  std::vector<int> by_node(model.nodes.size(), -1);
  for (size_t d = 0; d < table.devices.size(); ++d) {
    const moc::Device& device = table.devices[d];
    if (!device.element) {
      RefuseDevice(table, device,
                   Localized("on a network a device sits at a junction: give its id in the column "
                             "element"));
    }
    const std::string& id = *device.element;
    int found = -1;
    for (size_t i = 0; i < model.nodes.size(); ++i) {
      if (model.nodes[i].id == id) found = static_cast<int>(i);
    }
    if (found < 0) {
      bool link = false;
      for (const Link& l : model.links) link = link || l.id == id;
      RefuseDevice(
          table, device,
          link ? LocalizedFormat("element %s: a link of the network file; a %s sits at a "
                                 "junction",
                                 id.c_str(), moc::KindName(device.kind()))
               : LocalizedFormat("element %s: the network file has no such junction", id.c_str()));
    }
    if (model.nodes[static_cast<size_t>(found)].kind != NodeKind::kJunction) {
      RefuseDevice(
          table, device,
          LocalizedFormat("element %s: a reservoir or tank of the network file; a device sits "
                          "at a junction",
                          id.c_str()));
    }
    if (!SitsBeside(device.kind())) {
      RefuseDevice(
          table, device,
          LocalizedFormat("kind %s: it sits in line, and on a network a device sits beside a "
                          "junction (air_vessel, surge_tank, one_way_tank, relief_valve, "
                          "air_valve)",
                          moc::KindName(device.kind())));
    }
    int& holder = by_node[static_cast<size_t>(found)];
    if (holder >= 0) {
      const moc::Device& other = table.devices[static_cast<size_t>(holder)];
      RefuseDevice(table, device,
                   LocalizedFormat("element %s: the junction holds %s of row %d already",
                                   id.c_str(), other.name.c_str(), other.row));
    }
    holder = static_cast<int>(d);
  }
  return by_node;
}

JunctionDevice::JunctionDevice(std::unique_ptr<moc::Element> device, JunctionDraws draws,
                               double steady_head)
    : device_(std::move(device)), draws_(std::move(draws)), head_(steady_head) {
  drawn_ = draws_.At(0, head_).flow;
}

std::span<const moc::PipeEnd> JunctionDevice::WithDemand(double time,
                                                         std::span<const moc::PipeEnd> ends) const {
  ends_.assign(ends.begin(), ends.end());
  // (known − H)/b = −demand at the head of the step before.
  ends_.push_back({head_ - kDemandSlope * draws_.At(time, head_).flow, kDemandSlope, 0});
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
