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

  void AtStart(const moc::StepView& start) override;
  void AfterStep(const moc::StepView& step) override;

  // At the end of the run: the series, and what the devices say of themselves (emptied, spilled).
  DeviceSeries Finish();

 private:
  struct Probe {
    const moc::Element* element;
    const moc::Device* device;
    size_t node;
    std::optional<size_t> arriving;  // the section of the pipe that ends at the node
    std::optional<size_t> leaving;   // the section of the pipe that starts there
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

// RUN.json's "devices": per device its name, kind, chainage, node, columns and extremes; null
// without devices.
void WriteDevices(textio::JsonWriter& json, const DeviceSeries* series);

}  // namespace batch
