// A network from its two tables: a looped network's steady flows against a hand solution of its
// loop equations and against the same network read from its input file, and each kind of bad
// cell refused by file, row and column.
#include "batch/network_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "console/error.h"
#include "network/inp_reader.h"
#include "network/steady_state.h"
#include "tools/pipeline_csv.h"

namespace batch {
namespace {

using ::testing::HasSubstr;

constexpr double kG = 9.80665;
constexpr double kViscosity = 1e-6;  // m²/s, water as both readers take it

// Two loops fed from a reservoir, A–B–D–A and B–C–D–B, with a fitting in AB and BD.
struct Pipe {
  const char* id;
  const char* from;
  const char* to;
  double length, diameter, zeta;  // m, m, velocity heads at the bore
};
constexpr std::array<Pipe, 6> kPipes = {{{"P0", "R", "A", 500, 0.4, 0},
                                         {"AB", "A", "B", 700, 0.3, 1.5},
                                         {"BC", "B", "C", 600, 0.2, 0},
                                         {"CD", "C", "D", 650, 0.2, 0},
                                         {"DA", "D", "A", 800, 0.25, 0},
                                         {"BD", "B", "D", 900, 0.15, 0.8}}};
constexpr double kRoughness = 0.0001;  // m
const std::map<std::string, double> kElevation = {
    {"R", 80}, {"A", 10}, {"B", 12}, {"C", 8}, {"D", 9}};
constexpr double kHeld = 80;                                            // m at R
constexpr double kDemandB = 0.040, kDemandC = 0.055, kDemandD = 0.035;  // m³/s

constexpr char kInp[] = R"([OPTIONS]
UNITS LPS
HEADLOSS D-W
[JUNCTIONS]
A 10 0
B 12 40
C 8 55
D 9 35
[RESERVOIRS]
R 80
[PIPES]
P0 R A 500 400 0.1
AB A B 700 300 0.1 1.5
BC B C 600 200 0.1
CD C D 650 200 0.1
DA D A 800 250 0.1
BD B D 900 150 0.1 0.8
[END]
)";

constexpr char kNodes[] = "node,demand_m3s,head_m\nR,,80\nB,0.04,\nC,0.055,\nD,0.035,\n";

// The pipes' table as cells, the header first, so that a test can spoil one cell.
class Sheet {
 public:
  Sheet() {
    header_ = tools::CsvColumns();
    header_.insert(header_.end(), {"from_node", "to_node"});
    rows_.push_back(header_);
    for (size_t k = 0; k < kPipes.size(); ++k) {
      const Pipe& p = kPipes[k];
      rows_.emplace_back(header_.size());
      Set(k + 1, "segment", std::to_string(k + 1));
      Set(k + 1, "title", p.id);
      Set(k + 1, "title_number", "1");
      Set(k + 1, "fitting_count", p.zeta > 0 ? "1" : "0");
      Set(k + 1, "piece_count", "1");
      Set(k + 1, "reference_piece", "1");
      Set(k + 1, "piece1_length_m", Text(p.length));
      Set(k + 1, "piece1_diameter_m", Text(p.diameter));
      Set(k + 1, "piece1_roughness_m", Text(kRoughness));
      if (p.zeta > 0) {
        Set(k + 1, "fitting1_loss_coefficient", Text(p.zeta));
        Set(k + 1, "fitting1_diameter_m", Text(p.diameter));
      }
      Set(k + 1, "inlet_elevation_m", Text(kElevation.at(p.from)));
      Set(k + 1, "outlet_elevation_m", Text(kElevation.at(p.to)));
      Set(k + 1, "inlet_pressure_Pa", "0");
      Set(k + 1, "outlet_pressure_Pa", "0");
      Set(k + 1, "from_node", p.from);
      Set(k + 1, "to_node", p.to);
    }
  }

  // Row 1 is the first pipe's (the spreadsheet's row 2).
  Sheet& Set(size_t row, const std::string& column, const std::string& value) {
    for (size_t c = 0; c < header_.size(); ++c) {
      if (header_[c] == column) rows_[row][c] = value;
    }
    return *this;
  }
  Sheet& DropLastColumn() {
    for (auto& row : rows_) row.pop_back();
    return *this;
  }

  std::string Csv() const {
    std::string text;
    for (const auto& row : rows_) {
      for (size_t c = 0; c < row.size(); ++c) text += (c > 0 ? "," : "") + row[c];
      text += '\n';
    }
    return text;
  }

 private:
  static std::string Text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
  }
  std::vector<std::string> header_;
  std::vector<std::vector<std::string>> rows_;
};

network::NetworkModel FromTables(const std::string& pipes, const std::string& nodes = kNodes) {
  return ReadNetworkTables({pipes, "pipes.csv"}, {nodes, "nodes.csv"});
}

std::map<std::string, double> SteadyFlows(const network::NetworkModel& model) {
  const network::SteadyState state = network::SolveSteadyState(model);
  std::map<std::string, double> flows;
  for (size_t k = 0; k < model.links.size(); ++k) flows[model.links[k].id] = state.flows[k];
  return flows;
}

// The head a pipe loses at a flow: Darcy–Weisbach with Swamee and Jain's factor and its fitting,
// written here apart from the readers and the solver.
double Loss(const Pipe& p, double q) {
  const double area = std::numbers::pi / 4 * p.diameter * p.diameter;
  const double v = q / area;
  const double reynolds = std::abs(v) * p.diameter / kViscosity;
  EXPECT_GT(reynolds, 4000) << p.id;
  const double log = std::log10(kRoughness / (3.7 * p.diameter) + 5.74 / std::pow(reynolds, 0.9));
  const double f = 0.25 / (log * log);
  return (f * p.length / p.diameter + p.zeta) * v * std::abs(v) / (2 * kG);
}

// The loop equations by Newton's method in the flows of AB and BC, the others following from
// the junctions' balances: BD = AB − BC − q_B, CD = BC − q_C, DA = AB − Σq.
std::map<std::string, double> HandSolution() {
  const double total = kDemandB + kDemandC + kDemandD;
  auto flows = [&](double ab, double bc) {
    return std::map<std::string, double>{{"P0", total},      {"AB", ab},
                                         {"BC", bc},         {"CD", bc - kDemandC},
                                         {"DA", ab - total}, {"BD", ab - bc - kDemandB}};
  };
  auto loops = [&](double ab, double bc) {
    std::map<std::string, double> q = flows(ab, bc);
    auto h = [&](int k) { return Loss(kPipes[k], q[kPipes[k].id]); };
    return std::array<double, 2>{h(1) + h(5) + h(4), h(2) + h(3) - h(5)};
  };
  double ab = 0.08, bc = 0.07;
  for (int step = 0; step < 50; ++step) {
    const std::array<double, 2> r = loops(ab, bc);
    constexpr double d = 1e-7;
    const std::array<double, 2> by_ab = loops(ab + d, bc), by_bc = loops(ab, bc + d);
    const double j11 = (by_ab[0] - r[0]) / d, j21 = (by_ab[1] - r[1]) / d;
    const double j12 = (by_bc[0] - r[0]) / d, j22 = (by_bc[1] - r[1]) / d;
    const double det = j11 * j22 - j12 * j21;
    ab -= (r[0] * j22 - r[1] * j12) / det;
    bc -= (j11 * r[1] - j21 * r[0]) / det;
  }
  const std::array<double, 2> r = loops(ab, bc);
  EXPECT_LT(std::abs(r[0]) + std::abs(r[1]), 1e-10);
  return flows(ab, bc);
}

TEST(NetworkTable, LoopsGiveTheHandSolutionsFlowsAsTheNetworkFileDoes) {
  const network::NetworkModel table = FromTables(Sheet().Csv());
  const std::map<std::string, double> from_table = SteadyFlows(table);
  const std::map<std::string, double> from_file =
      SteadyFlows(network::ReadNetworkFile(kInp, "loops.inp"));
  const std::map<std::string, double> by_hand = HandSolution();
  ASSERT_EQ(from_table.size(), kPipes.size());
  for (const auto& [id, q] : by_hand) {
    EXPECT_NEAR(from_table.at(id), q, 1e-6 * std::abs(q)) << id;
    EXPECT_NEAR(from_file.at(id), from_table.at(id), 1e-6 * std::abs(q)) << id;
  }
  // The same elements in the same order as the file's, its junctions first.
  const network::NetworkModel file = network::ReadNetworkFile(kInp, "loops.inp");
  ASSERT_EQ(table.nodes.size(), file.nodes.size());
  for (size_t i = 0; i < file.nodes.size(); ++i) {
    EXPECT_EQ(table.nodes[i].id, file.nodes[i].id);
    EXPECT_EQ(table.nodes[i].kind, file.nodes[i].kind);
    EXPECT_DOUBLE_EQ(table.nodes[i].elevation, file.nodes[i].elevation) << file.nodes[i].id;
  }
  for (size_t k = 0; k < file.links.size(); ++k) {
    EXPECT_EQ(table.links[k].from_node, file.links[k].from_node) << file.links[k].id;
    EXPECT_EQ(table.links[k].to_node, file.links[k].to_node) << file.links[k].id;
    EXPECT_DOUBLE_EQ(table.links[k].minor_loss, file.links[k].minor_loss) << file.links[k].id;
  }
  EXPECT_TRUE(table.not_modelled.empty());
  EXPECT_FALSE(table.has_coordinates[0]);
}

TEST(NetworkTable, FittingAtAnotherBoreAndPressuresAtRestAreNotLostWithoutAWord) {
  // ζ = 2 at half the pipe's bore is 2·2⁴ velocity heads at the pipe's.
  const network::NetworkModel model = FromTables(Sheet()
                                                     .Set(2, "fitting1_diameter_m", "0.15")
                                                     .Set(2, "fitting1_loss_coefficient", "2")
                                                     .Set(3, "inlet_pressure_Pa", "981")
                                                     .Csv());
  EXPECT_DOUBLE_EQ(model.links[1].minor_loss, 32);
  EXPECT_THAT(model.not_modelled,
              HasSubstr("pipes.csv: not modelled, left out: rows with pressures at rest: 1"));
}

struct Refusal {
  const char* name;
  std::string pipes;
  std::string nodes;
  const char* expected;
};

class NetworkTableRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(NetworkTableRefusals, NameFileRowColumnAndCell) {
  try {
    FromTables(GetParam().pipes, GetParam().nodes);
    FAIL() << "read without a refusal";
  } catch (const console::Error& refusal) {
    EXPECT_THAT(refusal.what(), HasSubstr(GetParam().expected));
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, NetworkTableRefusals,
    ::testing::Values(
        Refusal{"PipeIdWithABlank", Sheet().Set(2, "title", "A B").Csv(), kNodes,
                "pipes.csv: row 3, column B (title): a pipe's id is its title"},
        Refusal{"PipeTwice", Sheet().Set(4, "title", "AB").Csv(), kNodes,
                "row 5, column B (title): the pipe «AB» a second time: its first row is 3"},
        Refusal{"NodeIdEmpty", Sheet().Set(1, "from_node", "").Csv(), kNodes,
                "row 2, column AJ (from_node): a node's id"},
        Refusal{"NodeIdNotLatin", Sheet().Set(3, "to_node", "Узел").Csv(), kNodes,
                "row 4, column AK (to_node): a node's id: Latin letters, digits and _ - . without "
                "blanks, read «Узел»"},
        Refusal{"PipeToItself",
                Sheet().Set(3, "to_node", "B").Set(3, "outlet_elevation_m", "12").Csv(), kNodes,
                "row 4, column AK (to_node): a pipe from a node to itself"},
        Refusal{"TwoPieces",
                Sheet()
                    .Set(2, "piece_count", "2")
                    .Set(2, "piece2_length_m", "10")
                    .Set(2, "piece2_diameter_m", "0.3")
                    .Set(2, "piece2_roughness_m", "0.0001")
                    .Csv(),
                kNodes, "row 3, column E (piece_count): a network's pipe is one piece"},
        Refusal{"ElevationsDisagree", Sheet().Set(3, "inlet_elevation_m", "12.5").Csv(), kNodes,
                "row 4, column AF (inlet_elevation_m): node «B» stands at 12 m in row 3, read "
                "«12.5»"},
        Refusal{"SegmentCheckStillHolds", Sheet().Set(1, "piece1_diameter_m", "0").Csv(), kNodes,
                "pipes.csv: row 2, column H (piece1_diameter_m)"},
        Refusal{"NoToNodeColumn", Sheet().DropLastColumn().Csv(), kNodes,
                "the column «to_node» is missing"},
        Refusal{"DemandNotANumber", Sheet().Csv(), "node,demand_m3s,head_m\nB,0.04x,\n",
                "nodes.csv: row 2, column B (demand_m3s): not a number, read «0.04x»"},
        Refusal{"HeadNotANumber", Sheet().Csv(), "node,demand_m3s,head_m\nR,,8O\n",
                "nodes.csv: row 2, column C (head_m): not a number, read «8O»"},
        Refusal{"DemandAndHead", Sheet().Csv(), "node,demand_m3s,head_m\nR,0.1,80\n",
                "nodes.csv: row 2, columns B, C (demand_m3s, head_m): a node has a demand"},
        Refusal{"NeitherDemandNorHead", Sheet().Csv(), "node,demand_m3s,head_m\nR,,\n",
                "nodes.csv: row 2, columns B, C (demand_m3s, head_m)"},
        Refusal{"NodeNoPipeReaches", Sheet().Csv(), "node,demand_m3s,head_m\nR,,80\nX,0.1,\n",
                "nodes.csv: row 3, column A (node): no pipe of pipes.csv reaches this node, read "
                "«X»"},
        Refusal{"NodeTwice", Sheet().Csv(), "node,demand_m3s,head_m\nR,,80\n\nR,,81\n",
                "nodes.csv: row 4, column A (node): the node «R» a second time: its first row is "
                "2"},
        Refusal{"NodesHeader", Sheet().Csv(), "node,demand,head_m\n",
                "nodes.csv: row 1, column B (demand_m3s): expected the column header "
                "«demand_m3s», read «demand»"},
        Refusal{"NodesExtraColumn", Sheet().Csv(), "node,demand_m3s,head_m\nB,0.04,,7\n",
                "nodes.csv: row 2, column D: an extra column: the table has 3 columns"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NetworkTable, IsToldFromANetworkFileByItsHeader) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"segment,title,title_number\n", true},
      {"\xEF\xBB\xBF\r\nsegment;title;title_number\r\n", true},
      {"[TITLE]\nsegment,title\n", false},
      {"; segment,title\n[JUNCTIONS]\n", false},
      {"segments,title\n", false},
      {"", false}};
  for (const auto& [text, table] : cases) EXPECT_EQ(IsNetworkTable(text), table) << text;
}

}  // namespace
}  // namespace batch
