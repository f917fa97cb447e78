#include "study/device_facts.h"

#include <gtest/gtest.h>

#include <utility>

namespace study {
namespace {

// A device of the kind with the ranges of some of its quantities, the others at 0.
DeviceFacts Device(const char* name, const char* kind, double chainage,
                   std::map<std::string, std::pair<double, double>> ranges) {
  DeviceFacts facts;
  facts.name = name;
  facts.kind = kind;
  facts.chainage = chainage;
  facts.quantities = DeviceQuantities(kind);
  for (DeviceQuantity& q : facts.quantities) {
    if (ranges.contains(q.quantity)) std::tie(q.least, q.most) = ranges.at(q.quantity);
  }
  return facts;
}

TEST(DeviceSummaryTest, ALinePerDeviceOfItsRangesWithItsWarningsFirst) {
  std::vector<DeviceFacts> devices;
  devices.push_back(Device("vessel1", "air_vessel", 1180, {{"gas_volume_m3", {0.8, 2.3}}}));
  devices.push_back(Device("vessel2", "air_vessel", 40, {{"gas_volume_m3", {0.5, 1.5}}}));
  devices.back().emptied_at = 2.5;
  devices.push_back(
      Device("pump1", "pump", 0,
             {{"speed_rpm", {0, 2900}}, {"flow_l_s", {-3, 95}}, {"head_m", {-1.5, 62}}}));
  devices.push_back(Device("cv1", "check_valve", 300, {{"open", {0, 1}}, {"flow_l_s", {0, 50}}}));
  devices.back().shut_at = 1.25;
  devices.push_back(Device("tank1", "surge_tank", 12000, {{"level_m", {145, 160}}}));
  devices.back().spilled_m3 = 3.5;
  devices.push_back(Device("tank2", "one_way_tank", 800, {{"level_m", {150, 152}}}));
  devices.back().emptied_at = 4;
  devices.push_back(Device("rv1", "relief_valve", 1990, {{"relief_flow_l_s", {0, 12.5}}}));
  devices.push_back(Device("av1", "air_valve", 1790, {{"air_volume_m3", {0, 0.0123}}}));
  devices.push_back(Device("iv1", "inline_valve", 500, {{"flow_l_s", {-2, 48}}}));
  EXPECT_EQ(DeviceSummaryText(devices),
            "WARNING: air vessel vessel2 at 40 m empty at 2.5 s: it gives the line no more "
            "liquid, the gas may enter the pipe\n"
            "WARNING: surge tank tank1 at 12 000 m overflows: 3.5 m³ spilled\n"
            "WARNING: one-way surge tank tank2 at 800 m drains at 4 s: it feeds the line no more, "
            "air may enter\n"
            "air vessel vessel1 at 1 180 m: gas volume 0.8 … 2.3 m³, never empty\n"
            "air vessel vessel2 at 40 m: gas volume 0.5 … 1.5 m³, empty at 2.5 s\n"
            "pump pump1 at 0 m: speed 0 … 2 900 rpm, flow -3 … 95 l/s, head -1.5 … 62 m\n"
            "check valve cv1 at 300 m: flow 0 … 50 l/s, shut at 1.25 s\n"
            "surge tank tank1 at 12 000 m: level 145 … 160 m, 3.5 m³ spilled\n"
            "one-way surge tank tank2 at 800 m: level 150 … 152 m, empty at 4 s\n"
            "relief valve rv1 at 1 990 m: relief flow 0 … 12.5 l/s\n"
            "air valve av1 at 1 790 m: air volume 0 … 0.0123 m³\n"
            "inline valve iv1 at 500 m: flow -2 … 48 l/s\n");
}

}  // namespace
}  // namespace study
