// What the devices of a characteristics run did: each device's quantities over the run, sampled
// at the run's interval for DEVICES.csv, and their extremes over every step with the warnings of
// a vessel that empties and a tank that overflows or drains, for RUN.json and the summary.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "batch/moc_devices.h"
#include "moc/device_table.h"
#include "moc/element.h"
#include "moc/run_observer.h"
#include "moc/transient.h"
#include "network/transient_network.h"
#include "study/device_facts.h"
#include "textio/json.h"

namespace batch {

struct DeviceSeries {
  std::vector<study::DeviceFacts> devices;
  std::vector<double> times;  // s, one per sample
  // Per sample, every device's quantities in the devices' and their quantities' order.
  std::vector<std::vector<double>> samples;
};

// Follows a run for its devices, handing every view on to `next` first. The engine must hold the
// line of PlaceStudyDevices with `devices`.
class DeviceFollower final : public moc::RunObserver {
 public:
  DeviceFollower(const moc::Transient& engine, const LineDevices& devices, double sample_interval,
                 moc::RunObserver& next);
  // The same on a network: the engine must hold `built`'s network, built with `table`.
  DeviceFollower(const moc::Transient& engine, const moc::DeviceTable& table,
                 const network::TransientNetwork& built, double sample_interval,
                 moc::RunObserver& next);

  void AtStart(const moc::StepView& start) override;
  void AfterStep(const moc::StepView& step) override;

  // At the end of the run: the series, and what the devices say of themselves (emptied, spilled).
  DeviceSeries Finish();

 private:
  struct Probe {
    const moc::Element* element;
    const moc::Device* device;
    size_t node;
    std::vector<size_t> arriving;  // the sections of the pipes that end at the node
    std::vector<size_t> leaving;   // the sections of the pipes that start there
    // A network's junction, whose demand leaves the node beside the device.
    const network::JunctionDevice* junction = nullptr;
    // A network's device in line in a pipe, whose own flow a cavity beside it parts from the
    // pipe's after it.
    const network::LinkNode* in_line = nullptr;
  };
  void Read(const moc::StepView& view, bool start);

  const moc::Transient& engine_;
  double sample_interval_;
  moc::RunObserver& next_;
  std::vector<Probe> probes_;
  DeviceSeries series_;
  std::vector<double> values_;  // of the last view read
  double next_sample_ = 0;
  bool first_ = true;
};

// DEVICES.csv: t_s, then NAME.QUANTITY per device and quantity; a row per sample.
std::string DevicesCsv(const DeviceSeries& series);

// RUN.json's "devices": per device its name, kind, chainage, node (on a network its junction's
// or pipe's id, "at", instead, a pipe's with at_m and the pipe's length), columns and extremes;
// null without devices.
void WriteDevices(textio::JsonWriter& json, const DeviceSeries* series);

}  // namespace batch
