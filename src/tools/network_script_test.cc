#include "tools/network_script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

namespace tools {
namespace {

using testing::HasSubstr;
using testing::Not;

Number N(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return {value, text};
}

void AddNode(NetworkRun& run, const std::string& id, const std::string& kind,
             std::optional<double> x, std::optional<double> y, double p_max, double p_min) {
  run.node_index[id] = run.nodes.size();
  run.nodes.push_back({id, kind, x, y});
  run.envelope_index[id] = run.envelope.size();
  run.envelope.push_back(
      {0, id, kind, N(p_max / 9.81), N(1), N(p_min / 9.81), N(2), N(p_max), N(1), N(p_min), N(2)});
}

void AddLink(NetworkRun& run, const std::string& id, const std::string& kind,
             const std::string& from, const std::string& to, double p_max, double p_min,
             std::vector<std::pair<double, double>> vertices = {}) {
  run.link_index[id] = run.links.size();
  run.links.push_back({id, kind, from, to, std::move(vertices)});
  run.envelope_index[id] = run.envelope.size();
  run.envelope.push_back(
      {0, id, kind, N(p_max / 9.81), N(1), N(p_min / 9.81), N(2), N(p_max), N(1), N(p_min), N(2)});
}

// A loop fed by a pump from a reservoir, a valve to a tank closing; P2 over the rating, P4 at
// the vapour pressure; a vessel at J3.
NetworkRun SmallNetwork(bool coordinates = true) {
  NetworkRun run;
  run.file = "net.inp";
  run.rating = 2500;
  const auto at = [&](double v) { return coordinates ? std::optional<double>(v) : std::nullopt; };
  AddNode(run, "J1", "junction", at(20), at(50), 900, 300);
  AddNode(run, "J2", "junction", at(40), at(50), 1800, 100);
  AddNode(run, "J3", "junction", at(40), at(20), 1200, 20);
  AddNode(run, "J4", "junction", at(60), at(50), 2600, 150);
  AddNode(run, "R1", "reservoir", at(0), at(50), 200, 200);
  AddNode(run, "T1", "tank", at(80), at(50), 400, 350);
  AddLink(run, "P1", "pipe", "J1", "J2", 1850, 90);
  AddLink(run, "P2", "pipe", "J2", "J4", 2650.5, 120, {{50, 60}});
  AddLink(run, "P3", "pipe", "J2", "J3", 1300, 10);
  AddLink(run, "P4", "pipe", "J3", "J1", 1150, -95.7);
  AddLink(run, "PU1", "pump", "R1", "J1", 900, 200);
  AddLink(run, "V1", "valve", "J4", "T1", 2600, 150);
  run.events.push_back({"V1", "valve", "close", 0, 5});
  run.devices.push_back({"vessel1", "air_vessel", "J3", {}, {}});
  return run;
}

// The lines of the script's datablock of that name.
std::string BlockOf(const std::string& script, const std::string& name) {
  const size_t start = script.find("$" + name + " << EOD\n");
  if (start == std::string::npos) return "";
  const size_t from = script.find('\n', start) + 1;
  return script.substr(from, script.find("EOD\n", from) - from);
}

// The texts of the script's labels (none of the tests' holds a quote).
std::vector<std::string> LabelsOf(const std::string& script) {
  std::vector<std::string> labels;
  for (size_t at = script.find("set label "); at != std::string::npos;
       at = script.find("set label ", at + 1)) {
    const size_t start = script.find('\'', at) + 1;
    labels.push_back(script.substr(start, script.find('\'', start) - start));
  }
  return labels;
}

std::string MapPart(const std::string& script) {
  return script.substr(0, script.find("$extremes << EOD"));
}

TEST(NetworkScriptTest, EachLinkIsDrawnThroughItsVerticesInTheColourOfItsHighestPressure) {
  const Script script = NetworkScript(SmallNetwork(), PictureFormat::kPng);
  ASSERT_EQ(script.pictures, (std::vector<std::string>{"map.png", "extremes.png"}));
  const std::string links = BlockOf(script.text, "links");
  // Every point of a link carries the pressure that colours it, the vertex's too.
  EXPECT_THAT(links, HasSubstr("# P2\n40 50 2650.5\n50 60 2650.5\n60 50 2650.5\n\n"));
  EXPECT_THAT(links, HasSubstr("# P4\n40 20 1150\n20 50 1150\n\n"));
  EXPECT_THAT(links, HasSubstr("# PU1\n0 50 900\n20 50 900\n\n"));
  EXPECT_THAT(script.text, HasSubstr("using 1:2:3 with lines lw 3 lc palette"));
  // One scale on both axes: the map keeps the network's shape.
  EXPECT_THAT(MapPart(script.text), HasSubstr("set size ratio -1\n"));
}

TEST(NetworkScriptTest, TheScaleBreaksAtTheRatingAndNamesIt) {
  struct Case {
    const char* name;
    std::optional<double> rating;
    std::vector<std::string> present, absent;
  };
  const std::vector<Case> cases = {
      {"a rating within the pressures",
       2500,
       {"set cbrange [900:2650.5]", "1700 '#2a9d3a', 2500 '#e0c000', 2500 '#f07800'",
        "set cbtics add ('rating 2500.0' 2500)"},
       {}},
      {"a rating above every pressure: the scale reaches it",
       4000,
       {"set cbrange [900:4000]", "4000 '#e0c000')", "set cbtics add ('rating 4000.0' 4000)"},
       {"#f07800"}},
      {"no rating: the scale alone", std::nullopt, {"set cbrange [900:2650.5]"}, {"cbtics add"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkRun run = SmallNetwork();
    run.rating = c.rating;
    const std::string map = MapPart(NetworkScript(run, PictureFormat::kSvg).text);
    for (const std::string& text : c.present) EXPECT_THAT(map, HasSubstr(text));
    for (const std::string& text : c.absent) EXPECT_THAT(map, Not(HasSubstr(text)));
  }
}

TEST(NetworkScriptTest, MachinesDevicesAndEventsAreMarkedAndNamed) {
  const Script script = NetworkScript(SmallNetwork(), PictureFormat::kPng);
  // A pump and a valve halfway along their links, the device at its node, the event's element.
  EXPECT_EQ(BlockOf(script.text, "pumps"), "10 50\n");
  EXPECT_EQ(BlockOf(script.text, "valves"), "70 50\n");
  EXPECT_EQ(BlockOf(script.text, "devices"), "40 20\n");
  EXPECT_EQ(BlockOf(script.text, "events"), "70 50\n");
  EXPECT_EQ(BlockOf(script.text, "reservoirs"), "0 50\n");
  EXPECT_EQ(BlockOf(script.text, "tanks"), "80 50\n");
  // The highest pressure halfway along P2's line (its vertex), the lowest along P4.
  EXPECT_EQ(BlockOf(script.text, "highest"), "50 60\n");
  EXPECT_EQ(BlockOf(script.text, "lowest"), "30 35\n");
  const std::vector<std::string> labels = LabelsOf(MapPart(script.text));
  for (const char* label : {"vessel1", "V1: close from 0 s over 5 s", "P2: highest 2650.5 kPa",
                            "P4: lowest -95.7 kPa", "J1", "R1", "PU1"}) {
    EXPECT_THAT(labels, testing::Contains(label));
  }
  EXPECT_THAT(
      script.curves[0][0],
      testing::ElementsAre("link", "junction", "reservoir", "tank", "pump", "valve", "device",
                           "highest pressure", "lowest pressure", "element of an event"));
}

TEST(NetworkScriptTest, AThousandPipesNameOnlyTheExtremesAndWhatIsMarked) {
  NetworkRun run;
  run.rating = 2500;
  constexpr int kSide = 23;  // 2·23·22 = 1 012 pipes
  const auto id = [](int row, int column) {
    return "J" + std::to_string(row) + "_" + std::to_string(column);
  };
  for (int row = 0; row < kSide; ++row) {
    for (int column = 0; column < kSide; ++column) {
      AddNode(run, id(row, column), "junction", 100.0 * column, 100.0 * row, 500 + row + column,
              50 - row);
    }
  }
  int k = 0;
  const auto pipe = [&](const char* direction, const std::string& from, const std::string& to) {
    ++k;
    std::string name = direction;
    name += std::to_string(k);
    AddLink(run, name, "pipe", from, to, 600 + (k * 37) % 2500, 50 - (k * 13) % 140);
  };
  for (int row = 0; row < kSide; ++row) {
    for (int column = 0; column < kSide; ++column) {
      if (column + 1 < kSide) pipe("H", id(row, column), id(row, column + 1));
      if (row + 1 < kSide) pipe("V", id(row, column), id(row + 1, column));
    }
  }
  run.devices.push_back({"vessel1", "air_vessel", id(11, 11), {}, {}});
  run.events.push_back({"H5", "valve", "close", 1, std::nullopt});
  ASSERT_GE(run.links.size(), 1000u);
  const Script script = NetworkScript(run, PictureFormat::kSvg);
  const std::vector<std::string> labels = LabelsOf(MapPart(script.text));
  EXPECT_EQ(labels.size(), 4u) << testing::PrintToString(labels);
  EXPECT_THAT(labels, testing::Contains("vessel1"));
  EXPECT_THAT(labels, testing::Contains("H5: close at 1 s"));
  EXPECT_THAT(BlockOf(script.text, "junctions"), "");
  EXPECT_THAT(script.text, HasSubstr("with lines lw 1 lc palette"));
  // The extremes picture names no element along its axis either, only the two extremes.
  const std::string extremes = script.text.substr(script.text.find("$extremes << EOD"));
  EXPECT_EQ(LabelsOf(extremes).size(), 2u);
  EXPECT_THAT(extremes, Not(HasSubstr("rotate by 90")));
}

TEST(NetworkScriptTest, WithoutCoordinatesOnlyTheExtremesAreDrawn) {
  const NetworkRun run = SmallNetwork(false);
  EXPECT_FALSE(HasMap(run));
  const Script script = NetworkScript(run, PictureFormat::kPng);
  EXPECT_EQ(script.pictures, std::vector<std::string>{"extremes.png"});
  // Every element along the axis, the highest first, with the rating and the vapour line.
  const std::string extremes = BlockOf(script.text, "extremes");
  EXPECT_THAT(extremes, testing::StartsWith("1 2650.5 120 # P2\n2 2600 150 # J4\n"));
  EXPECT_THAT(script.text, HasSubstr("'P2' 1, 'J4' 2, "));
  EXPECT_THAT(script.text, HasSubstr("2500 with lines"));
  EXPECT_THAT(script.text, HasSubstr("-95.7 with lines"));
}

TEST(NetworkScriptTest, TheWatchedPressuresKeepTheirPeaksWhenThinned) {
  NetworkRun run = SmallNetwork();
  run.watch = {"J4", "P2"};
  WatchTable& table = run.watch_table.emplace();
  table.columns = {"J4.head_m", "J4.pressure_kPa", "P2.flow_m3_s"};
  constexpr int kSamples = 100000;
  for (int k = 0; k < kSamples; ++k) {
    const double pressure = k == 54321 ? 2600 : 500 + k % 7, dip = k == 77777 ? -95.7 : 0;
    table.rows.push_back({N(k * 1e-4), N(pressure / 9.81), N(pressure + dip), N(0.02)});
  }
  const Script script = NetworkScript(run, PictureFormat::kPng);
  ASSERT_EQ(script.pictures.back(), "watch.png");
  // One curve, of the one pressure among the columns, named by its element.
  EXPECT_EQ(script.curves.back()[0][0], "J4");
  EXPECT_EQ(BlockOf(script.text, "watch2"), "");
  const std::string curve = BlockOf(script.text, "watch1");
  EXPECT_LE(std::count(curve.begin(), curve.end(), '\n'), 4000);
  EXPECT_THAT(curve, HasSubstr("\n5.4321 2600\n"));
  EXPECT_THAT(curve, HasSubstr("\n7.7777 " + N(500 + 77777 % 7 - 95.7).text + "\n"));
  EXPECT_THAT(curve, testing::StartsWith("0 500\n"));
}

}  // namespace
}  // namespace tools
