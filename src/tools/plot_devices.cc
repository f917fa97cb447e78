// The devices in a run's pictures.
#include "tools/plot_devices.h"

#include <algorithm>
#include <cmath>

#include "console/message_catalog.h"
#include "textio/grouped.h"
#include "tools/plot_commands.h"
#include "tools/texts.h"

namespace tools {
namespace {

using console::Localized;

constexpr char kMarkColour[] = "#505050";

std::string DeviceTitle(const study::DeviceFacts& device) {
  return console::LocalizedFormat(texts::kDeviceTitle,
                                  Localized(study::DeviceKindLabel(device.kind)),
                                  device.name.c_str(), textio::Grouped(device.chainage).c_str());
}

// A tic step of 1, 2 or 5 times a power of ten that gives a panel of a few rows' height three to
// five tics: gnuplot's own choice is made for a full picture and crowds a small panel.
std::string TicStep(const std::vector<double>& values) {
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  const double span = *high - *low;
  if (!(span > 0)) return "set ytics autofreq\n";
  const double rough = span / 4;
  const double power = std::pow(10, std::floor(std::log10(rough)));
  double step = power;
  for (const double factor : {2.0, 5.0, 10.0}) {
    if (step < rough) step = power * factor;
  }
  return "set ytics " + Format(step) + "\n";
}

}  // namespace

DeviceMarks MarkDevices(const std::vector<study::DeviceFacts>& devices) {
  DeviceMarks marks;
  if (devices.empty()) return marks;
  for (const study::DeviceFacts& device : devices) {
    const std::string at = Format(device.chainage);
    marks.set += "set arrow from " + at + ", graph 0 to " + at +
                 ", graph 1 nohead dashtype 3 lw 1.5 lc rgb '" + kMarkColour + "'\n";
    marks.set += "set label " + GnuplotString(device.name) + " at " + at +
                 ", graph 0.98 rotate by 90 right offset -0.8,0 textcolor rgb '" + kMarkColour +
                 "'\n";
  }
  marks.title = Localized(texts::kDevicesEntry);
  marks.plot = std::string("NaN with lines dashtype 3 lw 1.5 lc rgb '") + kMarkColour + "' title " +
               GnuplotString(marks.title);
  marks.unset = "unset arrow\nunset label\n";
  return marks;
}

void AddDevicePictures(const RunData& data, Script& script, const std::string& extension) {
  if (data.devices.empty()) return;
  std::string& s = script.text;
  s += "\n# The devices' states over the run.\n";
  s += Block("devices", Texts(data.device_series));
  s += "set bmargin\nunset key\nunset title\nset lmargin 12\n";
  s += "set xrange [" + data.device_series.front()[0].text + ":" +
       data.device_series.back()[0].text + "]\n";
  size_t column = 1;  // of DEVICES.csv, t_s at 0
  for (const study::DeviceFacts& device : data.devices) {
    script.pictures.push_back("device-" + device.name + "." + extension);
    script.titles.push_back(DeviceTitle(device));
    s += Output(script.pictures.back());
    s += "set multiplot layout " + std::to_string(device.quantities.size()) + ",1 title " +
         GnuplotString(script.titles.back()) + "\n";
    std::vector<std::vector<std::string>> panels;
    for (size_t k = 0; k < device.quantities.size(); ++k, ++column) {
      const study::DeviceQuantity& q = device.quantities[k];
      std::string label = Localized(q.label);
      if (*q.unit != 0) label += std::string(", ") + Localized(q.unit);
      const bool last = k + 1 == device.quantities.size();
      s += "set xlabel " + GnuplotString(last ? Localized("Time, s") : "") + "\n";
      s += "set ylabel " + GnuplotString(label) + "\n";
      std::vector<double> values;
      for (const NumberRow& row : data.device_series) values.push_back(row[column].value);
      s += Range("y", values, 0.06) + TicStep(values);
      s += "plot $devices using 1:" + std::to_string(column + 1) +
           " with lines lw 2 lc rgb '#1f5fa8' notitle\n";
      panels.push_back({label});
    }
    s += "unset multiplot\nset output\n";
    script.curves.push_back(std::move(panels));
  }
}

}  // namespace tools
