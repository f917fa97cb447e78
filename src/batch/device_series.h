// What the devices of a characteristics run did: each device's quantities over the run, sampled
// at the run's interval for DEVICES.csv, and their extremes over every step with the warnings of
// a vessel that empties and a tank that overflows or drains, for RUN.json and the summary.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "batch/moc_devices.h"
#include "moc/device_table.h"
#include "moc/element.h"
#include "moc/run_observer.h"
#include "moc/transient.h"
#include "textio/json.h"

namespace batch {

// One quantity of a device: its column in DEVICES.csv is NAME.QUANTITY ("vessel1.gas_volume_m3").
struct DeviceQuantity {
  const char* quantity;                  // with its unit: "gas_volume_m3", "flow_l_s", "open"
  const char* label;                     // translatable: "gas volume"
  const char* unit;                      // translatable: "m³"; "" for none
  bool in_summary;                       // the summary's line shows its range
  double least = 0, most = 0;            // over every step, in the column's unit
  double least_time = 0, most_time = 0;  // s, the first time each is reached
};

struct DeviceFacts {
  std::string name;
  moc::DeviceKind kind = moc::DeviceKind::kCheckValve;
  const char* label = "";                    // translatable, the element's name: "air vessel"
  double chainage = 0;                       // m from the inlet
  int node = 0;                              // of the line with its devices, from 1
  int envelope_node = 0;                     // ENVELOPE.csv's node at the device
  std::map<std::string, std::string> cells;  // the table's row, as written (a swept value as run)
  std::vector<DeviceQuantity> quantities;
  std::optional<double> emptied_at;  // s: a vessel or tank, the first time it is empty
  std::optional<double> shut_at;     // s: a check valve, the first time it shuts
  std::optional<double> spilled_m3;  // a surge tank with an overflow: what spilled over it
};

struct DeviceSeries {
  std::vector<DeviceFacts> devices;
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

// A line per device for the summary, each warning of the devices first ("WARNING: …").
std::string DeviceSummaryText(const DeviceSeries& series);

// RUN.json's "devices": per device its name, kind, chainage, node, columns and extremes; null
// without devices.
void WriteDevices(textio::JsonWriter& json, const DeviceSeries* series);

}  // namespace batch
