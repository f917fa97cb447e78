// Reading a run folder.
#include "tools/run_folder.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "console/error.h"
#include "console/message_catalog.h"
#include "filesys/paths.h"
#include "model/constants.h"

namespace tools {
namespace {

using filesys::JoinPath;

bool Wanted(const std::string& path, bool complete) {
  return complete || std::filesystem::exists(path);
}

}  // namespace

RunFolder ReadRunFolder(const std::string& folder, bool complete) {
  RunFolder run;
  RunData& data = run.data;
  data.rezult = ReadRezult(JoinPath(folder, "REZULT.BAS"));
  data.audar = ReadAudar(JoinPath(folder, "AUDAR.BAS"));
  const std::string record = JoinPath(folder, kRunRecordName);
  if (Wanted(record, complete)) run.record = ReadRunRecord(record);
  // The lumped engine's nodes are its segments' outlets, the characteristics engine's its grid
  // sections.
  const long long sections =
      run.record && run.record->grid_sections ? *run.record->grid_sections : -1;
  const std::string envelope = JoinPath(folder, "ENVELOPE.csv");
  if (Wanted(envelope, complete)) {
    data.envelope = ReadEnvelope(envelope);
    if (sections >= 0 && static_cast<long long>(data.envelope->size()) != sections) {
      throw console::Error(console::LocalizedFormat(
          "%s: %zu nodes, but RUN.json has a grid of %lld sections: files of different runs?",
          envelope.c_str(), data.envelope->size(), sections));
    }
    if (sections < 0 && data.envelope->size() != data.rezult.size()) {
      throw console::Error(console::LocalizedFormat(
          "%s: %zu nodes, but REZULT.BAS has %zu segments: files of different runs?",
          envelope.c_str(), data.envelope->size(), data.rezult.size()));
    }
  }
  if (run.record) {
    const study::RunFigures& f = run.record->figures;
    const int nodes =
        static_cast<int>(sections >= 0 ? sections : static_cast<long long>(data.rezult.size()));
    for (int node : {f.highest.node, f.lowest.node}) {
      if (node < 1 || node > nodes) {
        throw console::Error(console::LocalizedFormat(
            "%s: node %d outside 1 … %d: files of different runs?", record.c_str(), node, nodes));
      }
    }
    // The highest pressure as ENVELOPE.csv holds it, within 10 Pa: the table has the float in
    // kPa, the record in Pa.
    if (data.envelope) {
      const double in_table = (*data.envelope)[f.highest.node - 1][1].value;
      if (std::abs(in_table - f.highest.pressure / 1000.0) > 0.01) {
        char recorded[32];
        std::snprintf(recorded, sizeof recorded, "%.4f", f.highest.pressure / 1000.0);
        throw console::Error(console::LocalizedFormat(
            "%s: highest pressure %s kPa at node %d, but %s in ENVELOPE.csv: files of different "
            "runs?",
            record.c_str(), recorded, f.highest.node,
            (*data.envelope)[f.highest.node - 1][1].text.c_str()));
      }
    }
    if (const RecordedParameter* density = run.record->Parameter("density")) {
      data.density = density->si;
    }
    if (f.rating) data.rating = f.rating->rating;
    data.devices = run.record->devices;
    if (!data.devices.empty()) {
      std::vector<std::string> header = {"t_s"};
      for (const study::DeviceFacts& device : data.devices) {
        for (const study::DeviceQuantity& q : device.quantities) {
          header.push_back(study::DeviceColumn(device, q));
        }
      }
      data.device_series = ReadDeviceSeries(JoinPath(folder, "DEVICES.csv"), header);
    }
    data.floor_nodes = f.floor.nodes;
    // Where the valve began to close in the run, whatever law it followed (a valve table runs
    // from time 0 and leaves the closing time unused); a valve shut from the first step on has
    // no closing to mark.
    if (f.closing || f.valve_open_at_end) data.closing_time = f.closing_time;
    bool valve_table = false;
    for (const auto& [key, value] : run.record->settings) {
      if (key == "stroke_s") data.stroke = ParseDecimal(value).value_or(0);
      if (key == "valve_table") valve_table = value != "—";
    }
    // A table's closing runs from where its openings start their last fall to where it shuts.
    if (valve_table) {
      data.stroke = f.closing && std::isfinite(f.shut_time) ? f.shut_time - f.closing_time : 0;
    }
  }
  const std::string answers = JoinPath(folder, "answers.txt");
  if (!data.closing_time && std::filesystem::exists(answers)) {
    data.closing_time = ReadClosingTime(answers);
  }
  return run;
}

}  // namespace tools
