// A pressure relief valve beside the line: it opens as the node's pressure rises above its set
// pressure, fully at set pressure plus its accumulation, and discharges to the atmosphere at
// the node; its disc moves no faster than its opening and closing times allow.
#pragma once

#include <optional>

#include "moc/element.h"
#include "moc/liquid.h"

namespace moc {

// Named as the columns of a table of devices will be. Pressures are gauge, at the node.
struct ReliefValveParameters {
  double set_pressure_pa = 0;
  double accumulation_pa = 0;  // above the set pressure, to open fully
  double kv = 0;               // m³/h of water at 1 bar, fully open
  double opening_time_s = 0;   // from shut to open; 0 follows the pressure at once
  double closing_time_s = 0;   // from open to shut
};

// Throws console::Error naming the parameter and its value.
void CheckReliefValve(const ReliefValveParameters& valve);

class ReliefValve final : public Element {
 public:
  // elevation: of the node, m, where it discharges.
  ReliefValve(const Liquid& liquid, double elevation, const ReliefValveParameters& valve);

  void Solve(double time, std::span<const PipeEnd> ends, NodeAnswer& answer) override;
  std::optional<double> SteadyHeldHead(double) const override { return std::nullopt; }
  double SteadyHeadLoss(double, double) const override { return 0; }
  bool SteadyPasses(double) const override { return true; }
  bool Accepts(int end_count) const override { return end_count >= 1; }
  const char* Name() const override;

  double opening() const { return opening_; }         // 0 … 1
  double flow() const { return flow_; }               // m³/s discharged
  double relieved_volume() const { return volume_; }  // m³ so far
  // G of q = G·√ΔH fully open, m³/s per √m.
  double conductance() const { return conductance_; }

 private:
  double elevation_;
  double set_head_, accumulation_head_;  // m
  double conductance_;
  double opening_time_, closing_time_;
  double opening_ = 0, flow_ = 0, volume_ = 0, time_ = 0;
};

}  // namespace moc
