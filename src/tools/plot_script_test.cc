#include "tools/plot_script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tools
