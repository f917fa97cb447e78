// The node that a study's device beside the line (a vessel, a tank, a relief or air valve) makes
// of a network's junction, which still draws the junction's demand (where a device goes:
// network/device_places.h).
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "moc/device_table.h"
#include "moc/element.h"
#include "network/network_model.h"
#include "network/node_elements.h"

namespace network {

// The refusal of a device's row: the table's file, the row and the device, then the problem.
[[noreturn]] void RefuseDevice(const moc::DeviceTable& table, const moc::Device& device,
                               const std::string& problem);

// A junction with a device beside it. The device sees the junction's pipe ends and one more,
// which brings the junction's demand out of the node, taken at the head of the step before as a
// pump's or valve's side takes it; its characteristic's slope is so steep that the flow holds
// whatever head the device finds.
class JunctionDevice final : public moc::Element {
 public:
  JunctionDevice(std::unique_ptr<moc::Element> device, JunctionDraws draws, double steady_head);

  void Solve(double time, std::span<const moc::PipeEnd> ends, moc::NodeAnswer& answer) override;
  std::optional<double> SteadyHeldHead(double) const override { return std::nullopt; }
  double SteadyHeadLoss(double, double) const override { return 0; }
  bool SteadyPasses(double) const override { return true; }
  std::optional<double> SolveAtCavity(double time, std::span<const moc::PipeEnd> ends, double head,
                                      std::span<double> flows) const override;
  bool Accepts(int end_count) const override { return device_->Accepts(end_count + 1); }
  const char* Name() const override { return device_->Name(); }

  const moc::Element& device() const { return *device_; }
  // m³/s: what the junction drew in the step last solved, its demand, emitter and burst.
  double drawn() const { return drawn_; }

 private:
  // The node's ends and the demand's after them.
  std::span<const moc::PipeEnd> WithDemand(double time, std::span<const moc::PipeEnd> ends) const;

  std::unique_ptr<moc::Element> device_;
  JunctionDraws draws_;
  double head_;
  double drawn_ = 0;
  mutable std::vector<moc::PipeEnd> ends_;
  std::vector<double> flows_;
};

}  // namespace network
