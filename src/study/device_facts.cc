// The devices' facts and their summary.
#include "study/device_facts.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "console/message_catalog.h"
#include "study/texts.h"
#include "textio/grouped.h"

namespace study {
namespace {

// A number of the summary: three digits, a larger one whole in groups ("2 900").
std::string Shown(double value) {
  if (std::fabs(value) >= 1000) return textio::Grouped(value);
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", value == 0 ? 0.0 : value);
  return text;
}

std::string Place(const DeviceFacts& device) {
  if (device.at_m) {
    return console::LocalizedFormat(texts::kInPipe, device.at.c_str(),
                                    textio::Grouped(*device.at_m).c_str());
  }
  if (!device.at.empty()) return console::LocalizedFormat(texts::kAtJunction, device.at.c_str());
  return console::LocalizedFormat(texts::kAtChainage, textio::Grouped(device.chainage).c_str());
}

}  // namespace

std::vector<DeviceQuantity> DeviceQuantities(std::string_view kind) {
  const DeviceQuantity opening{"open", texts::kOpening, "", false};
  const DeviceQuantity flow{"flow_l_s", texts::kFlow, texts::kLitresPerSecond, true};
  const DeviceQuantity level{"level_m", texts::kLevel, texts::kMetres, true};
  DeviceQuantity side_flow = flow;  // of a device beside the line: shown by its state instead
  side_flow.in_summary = false;
  if (kind == "check_valve") return {opening, flow};
  if (kind == "pump") {
    return {{"speed_rpm", texts::kSpeed, texts::kRpm, true},
            flow,
            {"head_m", texts::kPumpHead, texts::kMetres, true}};
  }
  if (kind == "air_vessel") {
    return {{"gas_volume_m3", texts::kGasVolume, texts::kCubicMetres, true},
            {"gas_pressure_kPa", texts::kGasPressure, texts::kKilopascals, false},
            {"level_m", texts::kLevel, texts::kMetres, false},
            side_flow};
  }
  if (kind == "surge_tank" || kind == "one_way_tank") return {level, side_flow};
  if (kind == "relief_valve") {
    return {opening, {"relief_flow_l_s", texts::kReliefFlow, texts::kLitresPerSecond, true}};
  }
  if (kind == "air_valve") return {{"air_volume_m3", texts::kAirVolume, texts::kCubicMetres, true}};
  if (kind == "inline_valve") return {flow};
  return {};
}

const char* DeviceKindLabel(std::string_view kind) {
  static constexpr std::pair<std::string_view, const char*> kLabels[] = {
      {"check_valve", console::Translatable("check valve")},
      {"pump", console::Translatable("pump")},
      {"air_vessel", console::Translatable("air vessel")},
      {"surge_tank", console::Translatable("surge tank")},
      {"one_way_tank", console::Translatable("one-way surge tank")},
      {"relief_valve", console::Translatable("relief valve")},
      {"air_valve", console::Translatable("air valve")},
      {"inline_valve", console::Translatable("inline valve")},
  };
  for (const auto& [name, label] : kLabels) {
    if (name == kind) return label;
  }
  return kind.data();
}

std::string DeviceSummaryText(const std::vector<DeviceFacts>& devices) {
  using console::Localized;
  using console::LocalizedFormat;
  std::string warnings, lines;
  for (const DeviceFacts& device : devices) {
    const std::string place = Place(device);
    const char* label = Localized(DeviceKindLabel(device.kind));
    std::string ranges;
    for (const DeviceQuantity& q : device.quantities) {
      if (!q.in_summary) continue;
      if (!ranges.empty()) ranges += ", ";
      ranges += LocalizedFormat(texts::kDeviceRange, Localized(q.label), Shown(q.least).c_str(),
                                Shown(q.most).c_str(), *q.unit != 0 ? Localized(q.unit) : "");
      while (!ranges.empty() && ranges.back() == ' ') ranges.pop_back();
    }
    auto warn = [&](const std::string& text) {
      warnings += Localized(texts::kWarning) + text + "\n";
    };
    if (device.kind == "check_valve") {
      ranges += ", " + (device.shut_at ? LocalizedFormat(texts::kShutAt, *device.shut_at)
                                       : std::string(Localized(texts::kNeverShut)));
    } else if (device.kind == "air_vessel") {
      ranges += ", " + (device.emptied_at ? LocalizedFormat(texts::kEmptyAt, *device.emptied_at)
                                          : std::string(Localized(texts::kNeverEmpty)));
      if (device.emptied_at) {
        warn(LocalizedFormat(texts::kVesselEmptied, device.name.c_str(), place.c_str(),
                             *device.emptied_at));
      }
    } else if (device.kind == "surge_tank" || device.kind == "one_way_tank") {
      if (device.spilled_m3 && *device.spilled_m3 > 0) {
        ranges += ", " + LocalizedFormat(texts::kSpilled, *device.spilled_m3);
        warn(LocalizedFormat(texts::kTankOverflowed, label, device.name.c_str(), place.c_str(),
                             *device.spilled_m3));
      }
      if (device.emptied_at) {
        ranges += ", " + LocalizedFormat(texts::kEmptyAt, *device.emptied_at);
        warn(LocalizedFormat(texts::kTankDrained, label, device.name.c_str(), place.c_str(),
                             *device.emptied_at));
      }
    }
    lines += LocalizedFormat(texts::kDeviceLine, label, device.name.c_str(), place.c_str(),
                             ranges.c_str()) +
             "\n";
  }
  return warnings + lines;
}

}  // namespace study
