// The network reader: every section and field, the units of both systems, what is left out, and
// the refusals, each naming the file, the line, the section and the field.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "console/error.h"
#include "network/inp_reader.h"

namespace network {
namespace {

using ::testing::HasSubstr;

constexpr double kFoot = 0.3048;
constexpr double kInch = 0.0254;
constexpr double kGallon = 3.785411784e-3;

NetworkModel Read(const std::string& text) { return ReadNetworkFile(text, "net.inp"); }

const Node& NodeNamed(const NetworkModel& model, const std::string& id) {
  for (const Node& node : model.nodes) {
    if (node.id == id) return node;
  }
  throw std::runtime_error("no node " + id);
}

const Link& LinkNamed(const NetworkModel& model, const std::string& id) {
  for (const Link& link : model.links) {
    if (link.id == id) return link;
  }
  throw std::runtime_error("no link " + id);
}

// A network with one of everything, in litres per second (SI).
const char kEverything[] = R"([TITLE]
Test network ; with a comment
second line

[JUNCTIONS]
;ID  Elev  Demand  Pattern
 J1  10    2       P1
 J2  12
 "J 3" 8   1.5
[RESERVOIRS]
 R1  100  P1
[TANKS]
;ID Elev Init Min Max Diam MinVol VolCurve
 T1  50  3   1   6   12   5
 T2  51  2   0   4   0    0    V1   YES
[PIPES]
 P1  R1  J1  1000  300  0.5  2.5  Open
 P2  J1  J2  500   200  0.1
 P3  J2  "J 3"  400  150  0.2  0  CV
 P4  J2  T1  300   150  0.2  0  Closed
[PUMPS]
 PU1  J1  T2  HEAD C1  SPEED 1.2  PATTERN P1
 PU2  J2  T2  POWER 15
[VALVES]
 V1  J1  J2  100  PRV  35  0.4
 V2  J2  T1  100  GPV  C2
 V3  J1  T1  80   FCV  12
 V4  T1  J2  80   TCV  3.5
[CURVES]
 C1  20  50
 C2  0   0
 C2  10  2
 V1  0   0
 V1  4   100
[PATTERNS]
 P1  0.5  1.0
 P1  1.5
 1   2.0
[DEMANDS]
 J2  3   P1  ;Domestic
 J2  1       ;School
[STATUS]
 P2  Closed
 PU2 0.8
 V3  Open
[EMITTERS]
 J1  0.5
[OPTIONS]
 Units LPS
 Headloss D-W
 Viscosity 1.3
 Specific Gravity 1.0
 Demand Multiplier 2
 Trials 40
 Accuracy 0.0001
[COORDINATES]
 J1  1.5  2.5
 R1  0    0
[VERTICES]
 P1  0.5  1
 P1  1    2
[END]
[JUNCTIONS]
 ignored 1
)";

TEST(NetworkReader, ReadsEverySectionIntoSi) {
  const NetworkModel model = Read(kEverything);
  EXPECT_EQ(model.title, "Test network\nsecond line");
  ASSERT_EQ(model.nodes.size(), 6u);  // nothing after [END]
  EXPECT_EQ(model.options.head_loss, HeadLossFormula::kDarcyWeisbach);
  EXPECT_DOUBLE_EQ(model.options.kinematic_viscosity, 1.3e-6);
  EXPECT_DOUBLE_EQ(model.options.demand_multiplier, 2);
  EXPECT_EQ(model.options.trials, 40);
  EXPECT_DOUBLE_EQ(model.options.accuracy, 1e-4);

  const Node& j1 = NodeNamed(model, "J1");
  EXPECT_EQ(j1.kind, NodeKind::kJunction);
  EXPECT_DOUBLE_EQ(j1.elevation, 10);
  ASSERT_EQ(j1.demands.size(), 1u);
  EXPECT_DOUBLE_EQ(j1.demands[0].base, 2e-3);
  EXPECT_EQ(j1.demands[0].pattern, "P1");
  EXPECT_DOUBLE_EQ(j1.emitter_coefficient, 0.5e-3);  // m³/s at 1 m, the file's pressure unit
  EXPECT_DOUBLE_EQ(NodeNamed(model, "J 3").demands[0].base, 1.5e-3);

  // [DEMANDS] replaces the junction's own demand by its lines.
  const Node& j2 = NodeNamed(model, "J2");
  ASSERT_EQ(j2.demands.size(), 2u);
  EXPECT_DOUBLE_EQ(j2.demands[0].base, 3e-3);
  EXPECT_EQ(j2.demands[0].category, "Domestic");
  EXPECT_EQ(j2.demands[1].pattern, "");
  EXPECT_EQ(j2.demands[1].category, "School");

  const Node& r1 = NodeNamed(model, "R1");
  EXPECT_EQ(r1.kind, NodeKind::kReservoir);
  EXPECT_DOUBLE_EQ(r1.elevation, 100);
  EXPECT_EQ(r1.pattern, "P1");

  const Node& t1 = NodeNamed(model, "T1");
  EXPECT_EQ(t1.kind, NodeKind::kTank);
  EXPECT_DOUBLE_EQ(t1.initial_level, 3);
  EXPECT_DOUBLE_EQ(t1.minimum_level, 1);
  EXPECT_DOUBLE_EQ(t1.maximum_level, 6);
  EXPECT_DOUBLE_EQ(t1.tank_diameter, 12);
  EXPECT_DOUBLE_EQ(t1.minimum_volume, 5);
  EXPECT_FALSE(t1.can_overflow);
  const Node& t2 = NodeNamed(model, "T2");
  ASSERT_EQ(t2.volume_curve.size(), 2u);
  EXPECT_DOUBLE_EQ(t2.volume_curve[1].y, 100);
  EXPECT_TRUE(t2.can_overflow);

  const Link& p1 = LinkNamed(model, "P1");
  EXPECT_EQ(p1.kind, LinkKind::kPipe);
  EXPECT_EQ(model.nodes[p1.from_node].id, "R1");
  EXPECT_EQ(model.nodes[p1.to_node].id, "J1");
  EXPECT_DOUBLE_EQ(p1.length, 1000);
  EXPECT_DOUBLE_EQ(p1.diameter, 0.3);
  EXPECT_DOUBLE_EQ(p1.roughness, 0.5e-3);  // mm
  EXPECT_DOUBLE_EQ(p1.minor_loss, 2.5);
  EXPECT_EQ(p1.status, LinkStatus::kOpen);
  EXPECT_EQ(LinkNamed(model, "P2").status, LinkStatus::kClosed);  // by [STATUS]
  EXPECT_EQ(LinkNamed(model, "P3").status, LinkStatus::kCheckValve);
  EXPECT_EQ(LinkNamed(model, "P4").status, LinkStatus::kClosed);

  const Link& pu1 = LinkNamed(model, "PU1");
  ASSERT_EQ(pu1.head_curve.size(), 1u);
  EXPECT_DOUBLE_EQ(pu1.head_curve[0].x, 20e-3);
  EXPECT_DOUBLE_EQ(pu1.head_curve[0].y, 50);
  EXPECT_DOUBLE_EQ(pu1.speed, 1.2);
  EXPECT_EQ(pu1.speed_pattern, "P1");
  const Link& pu2 = LinkNamed(model, "PU2");
  EXPECT_DOUBLE_EQ(pu2.power, 15e3);
  EXPECT_DOUBLE_EQ(pu2.speed, 0.8);

  const Link& v1 = LinkNamed(model, "V1");
  EXPECT_EQ(v1.valve_type, ValveType::kPRV);
  EXPECT_DOUBLE_EQ(v1.diameter, 0.1);
  EXPECT_DOUBLE_EQ(v1.setting, 35);  // m of water, specific gravity 1
  EXPECT_DOUBLE_EQ(v1.minor_loss, 0.4);
  EXPECT_EQ(v1.status, LinkStatus::kActive);
  const Link& v2 = LinkNamed(model, "V2");
  ASSERT_EQ(v2.loss_curve.size(), 2u);
  EXPECT_DOUBLE_EQ(v2.loss_curve[1].x, 10e-3);
  EXPECT_DOUBLE_EQ(v2.loss_curve[1].y, 2);
  const Link& v3 = LinkNamed(model, "V3");
  EXPECT_DOUBLE_EQ(v3.setting, 12e-3);
  EXPECT_EQ(v3.status, LinkStatus::kOpen);  // fixed open by [STATUS]
  EXPECT_DOUBLE_EQ(LinkNamed(model, "V4").setting, 3.5);

  ASSERT_EQ(model.patterns.size(), 2u);
  EXPECT_EQ(model.patterns[0].multipliers, (std::vector<double>{0.5, 1.0, 1.5}));
  EXPECT_DOUBLE_EQ(model.FirstMultiplier("P1"), 0.5);
  EXPECT_DOUBLE_EQ(model.FirstMultiplier(""), 2.0);  // the default pattern "1"

  const size_t j1_index = static_cast<size_t>(&j1 - model.nodes.data());
  EXPECT_TRUE(model.has_coordinates[j1_index]);
  EXPECT_DOUBLE_EQ(model.coordinates[j1_index].y, 2.5);
  EXPECT_FALSE(model.has_coordinates[static_cast<size_t>(&j2 - model.nodes.data())]);
  const size_t p1_index = static_cast<size_t>(&p1 - model.links.data());
  ASSERT_EQ(model.vertices[p1_index].size(), 2u);
  EXPECT_DOUBLE_EQ(model.vertices[p1_index][1].x, 1);
  EXPECT_EQ(model.not_modelled, "");
}

TEST(NetworkReader, ReadsLinesEndedByCrLfAndFieldsBetweenTabs) {
  const NetworkModel model =
      Read("[junctions]\r\n\tJ1\t12.5\t3 ;c\r\n\r\n[Options]\r\nunits\tcmh\r\n[END]\r\n");
  ASSERT_EQ(model.nodes.size(), 1u);
  EXPECT_EQ(model.nodes[0].id, "J1");
  EXPECT_DOUBLE_EQ(model.nodes[0].elevation, 12.5);
  EXPECT_DOUBLE_EQ(model.nodes[0].demands[0].base, 3.0 / 3600);
}

// One junction's demand of 1 flow unit, elevation 1, and a pipe of length 1, diameter 1 and
// Darcy roughness 1 in each unit system.
struct UnitCase {
  const char* unit;
  double flow;       // m³/s per flow unit
  double length;     // m per length unit
  double diameter;   // m per diameter unit
  double roughness;  // m per Darcy roughness unit
};

class NetworkUnits : public ::testing::TestWithParam<UnitCase> {};

TEST_P(NetworkUnits, ConvertsToSi) {
  const UnitCase& unit = GetParam();
  const NetworkModel model = Read(std::string("[OPTIONS]\nUNITS ") + unit.unit +
                                  "\nHEADLOSS D-W\n[JUNCTIONS]\nJ 1 1\n[RESERVOIRS]\nR 1\n"
                                  "[PIPES]\nP R J 1 1 1\n[TANKS]\nT 1 1 0 2 1 1\n");
  EXPECT_NEAR(model.nodes[0].demands[0].base, unit.flow, unit.flow * 1e-12);
  EXPECT_NEAR(model.nodes[0].elevation, unit.length, 1e-15);
  EXPECT_NEAR(model.links[0].length, unit.length, 1e-15);
  EXPECT_NEAR(model.links[0].diameter, unit.diameter, 1e-15);
  EXPECT_NEAR(model.links[0].roughness, unit.roughness, 1e-15);
  EXPECT_NEAR(model.nodes[2].tank_diameter, unit.length, 1e-15);
  EXPECT_NEAR(model.nodes[2].minimum_volume, unit.length * unit.length * unit.length, 1e-15);
}

INSTANTIATE_TEST_SUITE_P(
    EveryFlowUnit, NetworkUnits,
    ::testing::Values(
        UnitCase{"CFS", kFoot* kFoot* kFoot, kFoot, kInch, 1e-3 * kFoot},
        UnitCase{"GPM", kGallon / 60, kFoot, kInch, 1e-3 * kFoot},
        UnitCase{"MGD", 1e6 * kGallon / 86400, kFoot, kInch, 1e-3 * kFoot},
        UnitCase{"IMGD", 1e6 * 4.54609e-3 / 86400, kFoot, kInch, 1e-3 * kFoot},
        UnitCase{"AFD", 43560 * kFoot* kFoot* kFoot / 86400, kFoot, kInch, 1e-3 * kFoot},
        UnitCase{"lps", 1e-3, 1, 1e-3, 1e-3}, UnitCase{"LPM", 1e-3 / 60, 1, 1e-3, 1e-3},
        UnitCase{"MLD", 1.0 / 86.4, 1, 1e-3, 1e-3}, UnitCase{"CMH", 1.0 / 3600, 1, 1e-3, 1e-3},
        UnitCase{"CMD", 1.0 / 86400, 1, 1e-3, 1e-3}),
    [](const auto& info) { return std::string(info.param.unit); });

TEST(NetworkReader, PressureSettingsAndEmittersFollowThePressureUnitAndTheLiquid) {
  // 10 psi of a liquid of specific gravity 0.8; an emitter of 2 gpm at 1 psi, exponent 0.5.
  const NetworkModel model = Read(
      "[OPTIONS]\nUNITS GPM\nSPECIFIC GRAVITY 0.8\n[JUNCTIONS]\nA 0\nB 0\n[EMITTERS]\nA 2\n"
      "[VALVES]\nV A B 6 PSV 10\n");
  const double head_per_psi = 6894.757293168361 / (800 * 9.80665);
  EXPECT_NEAR(model.links[0].setting, 10 * head_per_psi, 1e-12);
  EXPECT_NEAR(model.links[0].diameter, 6 * kInch, 1e-15);
  EXPECT_NEAR(model.nodes[0].emitter_coefficient, 2 * kGallon / 60 / std::sqrt(head_per_psi),
              1e-15);
  const NetworkModel kilopascal = Read(
      "[OPTIONS]\nUNITS LPS\nPRESSURE KPA\n[JUNCTIONS]\nA 0\nB 0\n[VALVES]\nV A B 100 PRV "
      "98.0665\n");
  EXPECT_NEAR(kilopascal.links[0].setting, 10, 1e-12);
}

TEST(NetworkReader, NamesWhatItLeavesOutInOneSentence) {
  const NetworkModel model = Read(
      "[JUNCTIONS]\nJ 0\n[CONTROLS]\nLINK P OPEN AT TIME 2\nLINK P CLOSED AT TIME 4\n"
      "[TIMES]\nDURATION 24\n[QUALITY]\n[OPTIONS]\nQUALITY NONE\nUNBALANCED CONTINUE 10\n"
      "Demand Model PDA\nRequired Pressure 20\n[REPORT]\nSTATUS YES\n[LEAKAGE]\nP1 1 0.5\n");
  EXPECT_EQ(
      model.not_modelled,
      "net.inp: not modelled, left out: [CONTROLS] (lines: 2), [LEAKAGE] (lines: 1), [REPORT] "
      "(lines: 1), [TIMES] (lines: 1), [OPTIONS] UNBALANCED, [OPTIONS] DEMAND MODEL, [OPTIONS] "
      "REQUIRED PRESSURE");
  // With fixed demands the pressure-driven demands' options have no effect to leave out.
  EXPECT_EQ(
      Read("[OPTIONS]\nDEMAND MODEL DDA\nMINIMUM PRESSURE 0\nPRESSURE EXPONENT 0.5\n").not_modelled,
      "");
}

struct Refusal {
  const char* name;
  const char* text;
  const char* message;
};

class NetworkRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(NetworkRefusals, NameTheFileLineSectionAndField) {
  try {
    Read(GetParam().text);
    FAIL() << "read without a refusal";
  } catch (const console::Error& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    BadLines, NetworkRefusals,
    ::testing::Values(
        Refusal{"NotANumber", "[JUNCTIONS]\n; comment\n\nJ1 1O0\n",
                "net.inp, line 4, [JUNCTIONS], elevation: \"1O0\" is not a number"},
        Refusal{"ControlCharacter", "[JUNCTIONS]\nJ\x1b[31mX 0\n",
                "net.inp, line 2, [JUNCTIONS], ID: a control character has no place in a "
                "network file"},
        Refusal{"Missing", "[RESERVOIRS]\nR1\n",
                "net.inp, line 2, [RESERVOIRS], head: the value is missing"},
        Refusal{"UnknownUnit", "[OPTIONS]\nUNITS GPH\n",
                "net.inp, line 2, [OPTIONS], flow unit: \"GPH\" is not one of CFS GPM MGD IMGD "
                "AFD LPS LPM MLD CMH CMD"},
        Refusal{"UnknownFormula", "[OPTIONS]\nHEADLOSS Manning\n",
                "net.inp, line 2, [OPTIONS], head-loss formula: \"Manning\" is not one of H-W D-W "
                "C-M"},
        Refusal{"ZeroDiameter", "[JUNCTIONS]\nA 0\nB 0\n[PIPES]\nP A B 10 0 100\n",
                "net.inp, line 5, [PIPES], diameter: must be greater than zero, not 0"},
        Refusal{"NegativeMinorLoss", "[JUNCTIONS]\nA 0\nB 0\n[PIPES]\nP A B 10 100 100 -1\n",
                "net.inp, line 5, [PIPES], minor loss: must not be negative, not -1"},
        Refusal{"BadStatus", "[JUNCTIONS]\nA 0\nB 0\n[PIPES]\nP A B 10 100 100 0 Shut\n",
                "net.inp, line 5, [PIPES], status: \"Shut\" is not one of OPEN CLOSED CV"},
        Refusal{"UnknownNode", "[JUNCTIONS]\nA 0\n[PIPES]\nP A C 10 100 100\n",
                "net.inp, line 4, [PIPES], end node: no node is named \"C\""},
        Refusal{"SameNodes", "[JUNCTIONS]\nA 0\n[PIPES]\nP A A 10 100 100\n",
                "net.inp, line 4, [PIPES], end node: \"A\" is the start node too"},
        Refusal{"TwiceNode", "[JUNCTIONS]\nA 0\n[TANKS]\nA 0 1 0 2 5\n",
                "net.inp, line 4, [TANKS], ID: \"A\" is defined twice"},
        Refusal{"TankLevel", "[TANKS]\nT 0 3 0 2 5\n",
                "net.inp, line 2, [TANKS], initial level: must lie between the minimum and "
                "maximum levels, not 3"},
        Refusal{"UnknownCurve", "[JUNCTIONS]\nA 0\nB 0\n[PUMPS]\nU A B HEAD C9\n",
                "net.inp, line 5, [PUMPS], head curve: no curve is named \"C9\""},
        Refusal{"PumpKeyword", "[JUNCTIONS]\nA 0\nB 0\n[PUMPS]\nU A B FLOW 3\n",
                "net.inp, line 5, [PUMPS], keyword: \"FLOW\" is not one of HEAD POWER SPEED "
                "PATTERN"},
        Refusal{"PumpWithoutLaw", "[JUNCTIONS]\nA 0\nB 0\n[PUMPS]\nU A B SPEED 1\n",
                "net.inp, line 5, [PUMPS], keyword: a pump needs a HEAD curve or a POWER"},
        Refusal{"RisingPumpCurve",
                "[JUNCTIONS]\nA 0\nB 0\n[PUMPS]\nU A B HEAD C\n[CURVES]\nC 0 10\nC 5 12\n",
                "net.inp, line 5, [PUMPS], head curve: the curve \"C\" is no pump's: its head must "
                "fall as its flow rises, neither negative"},
        Refusal{"CurveOrder", "[CURVES]\nC 0 10\nC 0 8\n",
                "net.inp, line 3, [CURVES], X value: must be greater than the curve's point "
                "before it, not 0"},
        Refusal{"ValveType", "[JUNCTIONS]\nA 0\nB 0\n[VALVES]\nV A B 100 XYZ 1\n",
                "net.inp, line 5, [VALVES], valve type: \"XYZ\" is not one of PRV PSV PBV FCV TCV "
                "GPV"},
        Refusal{"UnknownPattern", "[JUNCTIONS]\nA 0 1 P7\n",
                "net.inp, line 2, [JUNCTIONS], pattern: no pattern is named \"P7\""},
        Refusal{"DemandAtReservoir", "[RESERVOIRS]\nR 10\n[DEMANDS]\nR 1\n",
                "net.inp, line 4, [DEMANDS], junction: \"R\" is not a junction"},
        Refusal{"StatusOfNoLink", "[STATUS]\nP9 OPEN\n",
                "net.inp, line 2, [STATUS], link: no link is named \"P9\""},
        Refusal{"PipeSpeed", "[JUNCTIONS]\nA 0\nB 0\n[PIPES]\nP A B 1 1 1\n[STATUS]\nP 0.5\n",
                "net.inp, line 7, [STATUS], status: \"0.5\" is not one of OPEN CLOSED"},
        Refusal{"UnknownSection", "[JUNCTIONS]\nA 0\n[JUNCTION]\n",
                "net.inp, line 3: no section is named [JUNCTION]"},
        Refusal{"DataBeforeSections", "J1 0\n[JUNCTIONS]\n",
                "net.inp, line 1: data before the first section"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace network
