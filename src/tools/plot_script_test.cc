#include "tools/plot_script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tuple>

#include "tools/texts.h"

namespace tools {
namespace {

using testing::HasSubstr;
using testing::Not;

Number N(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return {value, text};
}

// Three segments of 20 m falling 1 m each; the middle node at the floor.
RunData ThreeNodes() {
  RunData data;
  for (int k = 1; k <= 3; ++k) data.rezult.push_back({N(k), N(5), N(300), N(290)});
  data.audar = {{N(0), N(5), N(5), N(5), N(300), N(300), N(300), N(1)},
                {N(1), N(0), N(0), N(0), N(900), N(900), N(900), N(2)}};
  data.envelope.emplace();
  for (int k = 1; k <= 3; ++k) {
    const double z = 150 - k, p_max = 800 + 100 * k, p_min = k == 2 ? -95.7 : 10;
    data.envelope->push_back({N(k), N(p_max), N(1), N(p_min), N(2), N(5), N(-1), N(20 * k), N(z),
                              N(z + p_max / 9.81), N(z + p_min / 9.81)});
  }
  return data;
}

TEST(PlotScriptTest, TheEnvelopeRunsAlongTheChainageWithTheLinesOfTheRecord) {
  struct Case {
    const char* name;
    bool pressures, density, rating, floor;
    std::vector<std::string> present, absent;
  };
  const std::vector<Case> cases = {
      {"grade lines with every line",
       false,
       true,
       true,
       true,
       {texts::kEnvelopeHeadsTitle, texts::kChainageAxis, "set xrange [0:60]", "using 8:9 ",
        "using 8:10 ", "using 8:11 ", "using 8:($9 + -95700 * 0.0001019367992)",
        "using 8:($9 + 2500000 * 0.0001019367992)",
        // The floor's segment, from node 1 to node 2, shaded the picture's height.
        "$floor << EOD\n20 ", "\n40 ", "$floor using 1:2:3 with filledcurves"},
       {"$profile using"}},
      {"pressures without a rating or a floor",
       true,
       true,
       false,
       false,
       {texts::kEnvelopePressuresTitle, "using 8:2 ", "using 8:4 ", "-95.7 with lines"},
       {"$floor", "pressure rating", "using 8:9 "}},
      {"no density: the grade lines cannot have a vapour line, so pressures",
       false,
       false,
       true,
       false,
       {texts::kEnvelopePressuresTitle, "2500 with lines"},
       {"using 8:10 "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunData data = ThreeNodes();
    data.pressures = c.pressures;
    if (c.density) data.density = 1000;
    if (c.rating) data.rating = 2.5e6;
    if (c.floor) data.floor_nodes = {2};
    const Script script = RunScript(data, PictureFormat::kSvg);
    EXPECT_EQ(script.pictures.back(), "profile.svg");
    for (const std::string& text : c.present) EXPECT_THAT(script.text, HasSubstr(text));
    for (const std::string& text : c.absent) EXPECT_THAT(script.text, Not(HasSubstr(text)));
  }
}

TEST(PlotScriptTest, AnEnvelopeWithoutChainagesIsDrawnByNodeAsBefore) {
  RunData data = ThreeNodes();
  for (NumberRow& row : *data.envelope) row.resize(7);
  const Script script = RunScript(data, PictureFormat::kPng);
  EXPECT_THAT(script.text, HasSubstr("$profile using 1:2"));
  EXPECT_THAT(script.text, Not(HasSubstr(texts::kChainageAxis)));
}

TEST(PlotScriptTest, AStrokeIsMarkedFromItsStartToTheValveShut) {
  RunData data = ThreeNodes();
  data.closing_time = 7.3;
  data.stroke = 2;
  const Script script = RunScript(data, PictureFormat::kPng);
  EXPECT_THAT(script.text, HasSubstr("closing = 7.3\n"));
  EXPECT_THAT(script.text, HasSubstr("shut = 9.3\nset arrow 2 from shut"));
  EXPECT_THAT(script.text, HasSubstr(std::string("sprintf('") + texts::kStrokeEntry));
}

TEST(PlotScriptTest, TheDevicesAreMarkedOnTheProfileAndEachDrawnOverTheRun) {
  RunData data = ThreeNodes();
  data.density = 1000;
  for (const auto& [name, kind, at] :
       {std::tuple{"vessel1", "air_vessel", 20.0}, std::tuple{"cv1", "check_valve", 45.5}}) {
    study::DeviceFacts device;
    device.name = name;
    device.kind = kind;
    device.chainage = at;
    device.quantities = study::DeviceQuantities(kind);
    data.devices.push_back(device);
  }
  // t_s, the vessel's four quantities, the check valve's two.
  data.device_series = {{N(0), N(1.5), N(300), N(0.8), N(0), N(1), N(50)},
                        {N(1), N(1.2), N(400), N(1.1), N(30), N(0), N(0)}};
  const Script script = RunScript(data, PictureFormat::kSvg);
  const std::string& s = script.text;
  const size_t profile = s.find("set output 'profile.svg'");
  const size_t vessel = s.find("set output 'device-vessel1.svg'");
  ASSERT_NE(profile, std::string::npos);
  ASSERT_NE(vessel, std::string::npos);
  // Each device a line the picture's height at its chainage with its name, named in the key,
  // and gone before the next picture.
  for (const char* mark :
       {"set arrow from 20, graph 0 to 20, graph 1 nohead", "set label 'vessel1' at 20, graph 0.98",
        "set arrow from 45.5, graph 0 to 45.5, graph 1 nohead", "set label 'cv1' at 45.5,",
        "title 'devices'"}) {
    const size_t at = s.find(mark, profile);
    EXPECT_LT(at, vessel) << mark;
  }
  EXPECT_LT(s.find("unset arrow\nunset label\n", profile), vessel);
  EXPECT_EQ(script.curves[2].front().back(), texts::kDevicesEntry);
  // A picture per device, a panel per quantity, each its column of DEVICES.csv.
  EXPECT_THAT(script.pictures, testing::ElementsAre("flows.svg", "pressures.svg", "profile.svg",
                                                    "device-vessel1.svg", "device-cv1.svg"));
  EXPECT_EQ(script.titles[3], "air vessel vessel1 at 20 m");
  EXPECT_THAT(s, HasSubstr("set multiplot layout 4,1 title 'air vessel vessel1 at 20 m'"));
  EXPECT_THAT(s, HasSubstr("set multiplot layout 2,1 title 'check valve cv1 at 46 m'"));
  for (int column = 2; column <= 7; ++column) {
    EXPECT_THAT(s.substr(vessel),
                HasSubstr("plot $devices using 1:" + std::to_string(column) + " with lines"));
  }
  EXPECT_EQ(script.curves[3].size(), 4u);
  EXPECT_EQ(script.curves[3][0], std::vector<std::string>{"gas volume, m³"});
  EXPECT_EQ(script.curves[4][0], std::vector<std::string>{"opening"});
}

TEST(PlotScriptTest, ARunWithoutDevicesHasNoMarksAndNoDevicePictures) {
  const Script script = RunScript(ThreeNodes(), PictureFormat::kPng);
  EXPECT_THAT(script.text, Not(HasSubstr("set arrow from")));
  EXPECT_THAT(script.text, Not(HasSubstr("$devices")));
  EXPECT_EQ(script.pictures.size(), 3u);
}

}  // namespace
}  // namespace tools
