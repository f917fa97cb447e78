// Reading a network's two tables.
#include "batch/network_table.h"

#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "batch/pipeline_table.h"
#include "console/error.h"
#include "console/message_catalog.h"
#include "driver/segment_checks.h"
#include "model/model.h"
#include "textio/csv.h"
#include "tools/pipeline_csv.h"
#include "tools/pipeline_csv_reader.h"
#include "tools/shortest_number.h"

namespace batch {
namespace {

using console::Localized;
using console::LocalizedFormat;
using driver::SegmentField;
using driver::SegmentValue;

enum NodeColumn : size_t { kFromNode, kToNode };
constexpr std::array<std::string_view, 2> kNodeColumns = {"from_node", "to_node"};
constexpr std::array<std::string_view, 3> kNodesHeader = {"node", "demand_m3s", "head_m"};
// The pipeline table's word for a table rather than a network input file.
constexpr std::string_view kFirstColumn = "segment";

std::string Quoted(std::string_view text) { return "«" + std::string(text) + "»"; }

// Letters, digits and _ - . : an id stays one word on the command line (--watch, --event) and in
// every file that names it.
bool IsId(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != '_' && c != '-' && c != '.') return false;
  }
  return true;
}

constexpr const char* kNodeIdRule =
    console::Translatable("a node's id: Latin letters, digits and _ - . without blanks");

// A value of the table as its cell gave it: the shortest decimal that reads back as the float
// the segment checks stored, so that 0.207 is the double 0.207 a network input file would give.
double Typed(float stored) {
  const std::string text = tools::ShortestText(stored);
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

int Column(SegmentValue value, int part = 0) { return tools::CsvColumn(SegmentField{value, part}); }

// Where a node's elevation was first given.
struct NodePlace {
  int index = 0;
  float elevation = 0;
  int sheet_row = 0;
};

class PipesReader {
 public:
  explicit PipesReader(const TableText& pipes) : pipes_(pipes) {}

  network::NetworkModel Read() {
    model_.options.head_loss = network::HeadLossFormula::kDarcyWeisbach;
    // One segment's room: the rows pass through it one after another.
    auto tables = std::make_unique<pipesurge::Model>();
    tools::ReadPipelineTable(pipes_.text, pipes_.path, {kNodeColumns, kMostPipelineRows, true},
                             *tables, 1,
                             [&](const tools::PipelineTableRow& row) { TakeRow(row, *tables); });
    if (model_.links.empty()) {
      throw console::Error(
          LocalizedFormat("%s: the table has a header and no pipe", pipes_.path.c_str()));
    }
    model_.coordinates.resize(model_.nodes.size());
    model_.has_coordinates.resize(model_.nodes.size());
    model_.vertices.resize(model_.links.size());
    if (rows_with_pressures_ > 0) {
      model_.not_modelled = LocalizedFormat(
          "%s: not modelled, left out: %s", pipes_.path.c_str(),
          LocalizedFormat("rows with pressures at rest: %d (a network starts from its steady "
                          "state)",
                          rows_with_pressures_)
              .c_str());
    }
    return std::move(model_);
  }

  const std::map<std::string, NodePlace>& nodes() const { return nodes_; }

 private:
  void TakeRow(const tools::PipelineTableRow& row, const pipesurge::Model& m) {
    constexpr int s = 1;
    const std::string id(row.title());
    if (!IsId(id)) {
      row.RefuseColumn(tools::kTitleColumn,
                       Localized("a pipe's id is its title: Latin letters, digits and _ - . "
                                 "without blanks"));
    }
    if (const auto [first, fresh] = pipe_rows_.emplace(id, row.sheet_row()); !fresh) {
      row.RefuseColumn(tools::kTitleColumn,
                       LocalizedFormat("the pipe %s a second time: its first row is %d",
                                       Quoted(id).c_str(), first->second));
    }
    if (m.PieceCount[s] != 1) {
      row.RefuseColumn(Column(SegmentValue::kPieceCount),
                       Localized("a network's pipe is one piece: give each piece a row of its "
                                 "own, between nodes of its own"));
    }
    network::Link link;
    link.id = id;
    link.from_node = Node(row, kFromNode, m.InletElevation[s], SegmentValue::kInletElevation);
    link.to_node = Node(row, kToNode, m.OutletElevation[s], SegmentValue::kOutletElevation);
    if (link.from_node == link.to_node) {
      row.RefuseOptional(kToNode, Localized("a pipe from a node to itself"));
    }
    link.length = Typed(m.PieceLength[s][1]);
    link.diameter = Typed(m.PieceDiameter[s][1]);
    link.roughness = Typed(m.PieceRoughness[s][1]);
    // Each fitting's coefficient is in velocity heads at its own bore; the pipe's minor loss is
    // at the pipe's.
    for (int j = 1; j <= m.FittingCount[s]; ++j) {
      const double ratio = link.diameter / Typed(m.FittingDiameter[s][j]);
      link.minor_loss += Typed(m.FittingLossCoefficient[s][j]) * (ratio * ratio) * (ratio * ratio);
    }
    if (m.InletPressure[s] != 0 || m.OutletPressure[s] != 0) ++rows_with_pressures_;
    model_.links.push_back(std::move(link));
  }

  // The node of the row's column, made where it first appears; its elevation is the row's end's.
  int Node(const tools::PipelineTableRow& row, NodeColumn column, float elevation,
           SegmentValue elevation_value) {
    const std::string id(row.OptionalText(column));
    if (!IsId(id)) row.RefuseOptional(column, Localized(kNodeIdRule));
    const auto [place, fresh] = nodes_.emplace(
        id, NodePlace{static_cast<int>(model_.nodes.size()), elevation, row.sheet_row()});
    if (fresh) {
      network::Node node;
      node.id = id;
      node.elevation = Typed(elevation);
      node.demands.emplace_back();  // a junction's own demand, as a network file's has, 0 here
      model_.nodes.push_back(std::move(node));
    } else if (place->second.elevation != elevation) {
      row.RefuseColumn(Column(elevation_value),
                       LocalizedFormat("node %s stands at %s m in row %d", Quoted(id).c_str(),
                                       tools::ShortestText(place->second.elevation).c_str(),
                                       place->second.sheet_row));
    }
    return place->second.index;
  }

  const TableText& pipes_;
  network::NetworkModel model_;
  std::map<std::string, NodePlace> nodes_;
  std::map<std::string, int> pipe_rows_;
  int rows_with_pressures_ = 0;
};

// A row of the nodes' table, naming the file, row, column and cell in its refusals.
class NodesRow {
 public:
  NodesRow(const textio::CsvRecord& record, const std::string& path, char separator)
      : record_(record), path_(path), separator_(separator) {}

  std::string_view Cell(int column) const {
    if (static_cast<size_t>(column) >= record_.cells.size()) return {};
    std::string_view cell = record_.cells[static_cast<size_t>(column)];
    while (!cell.empty() && cell.front() == ' ') cell.remove_prefix(1);
    while (!cell.empty() && cell.back() == ' ') cell.remove_suffix(1);
    return cell;
  }

  [[noreturn]] void Refuse(std::span<const int> columns, const std::string& problem) const {
    std::string letters, names, cells;
    for (const int column : columns) {
      if (!letters.empty()) letters += ", ";
      if (!names.empty()) names += ", ";
      letters += textio::ColumnLetter(column);
      // A column right of the header's has no name.
      if (column < static_cast<int>(kNodesHeader.size())) {
        names += kNodesHeader[static_cast<size_t>(column)];
      }
      if (!Cell(column).empty()) {
        if (!cells.empty()) cells += ", ";
        cells += Quoted(Cell(column));
      }
    }
    std::string message =
        columns.size() == 1
            ? LocalizedFormat("%s: row %d, column %s", path_.c_str(), record_.row, letters.c_str())
            : LocalizedFormat("%s: row %d, columns %s", path_.c_str(), record_.row,
                              letters.c_str());
    if (!names.empty()) message += " (" + names + ")";
    message += ": " + problem;
    if (!cells.empty()) message += LocalizedFormat(", read %s", cells.c_str());
    throw console::Error(message);
  }
  [[noreturn]] void Refuse(int column, const std::string& problem) const {
    Refuse(std::span<const int>(&column, 1), problem);
  }

  double Number(int column) const {
    const std::string text = textio::SpreadsheetDecimal(Cell(column), separator_);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
      Refuse(column, Localized("not a number"));
    }
    return value;
  }

  size_t size() const { return record_.cells.size(); }
  int row() const { return record_.row; }

 private:
  const textio::CsvRecord& record_;
  const std::string& path_;
  char separator_;
};

void ReadNodes(const TableText& table, const std::string& pipes_path,
               const std::map<std::string, NodePlace>& places, network::NetworkModel& model) {
  const char separator = textio::SpreadsheetSeparator(table.text);
  bool header_seen = false;
  std::map<std::string, int> rows;
  for (const textio::CsvRecord& record : textio::ReadCsv(table.text, separator, table.path)) {
    if (textio::IsBlank(record)) continue;
    const NodesRow row(record, table.path, separator);
    for (size_t column = kNodesHeader.size(); column < row.size(); ++column) {
      if (!row.Cell(static_cast<int>(column)).empty()) {
        row.Refuse(static_cast<int>(column),
                   LocalizedFormat("an extra column: the table has %d columns",
                                   static_cast<int>(kNodesHeader.size())));
      }
    }
    if (!header_seen) {
      for (size_t column = 0; column < kNodesHeader.size(); ++column) {
        if (row.Cell(static_cast<int>(column)) != kNodesHeader[column]) {
          row.Refuse(static_cast<int>(column),
                     LocalizedFormat("expected the column header «%s»",
                                     std::string(kNodesHeader[column]).c_str()));
        }
      }
      header_seen = true;
      continue;
    }
    const std::string id(row.Cell(0));
    if (!IsId(id)) row.Refuse(0, Localized(kNodeIdRule));
    const auto place = places.find(id);
    if (place == places.end()) {
      row.Refuse(0, LocalizedFormat("no pipe of %s reaches this node", pipes_path.c_str()));
    }
    if (const auto [first, fresh] = rows.emplace(id, row.row()); !fresh) {
      row.Refuse(0, LocalizedFormat("the node %s a second time: its first row is %d",
                                    Quoted(id).c_str(), first->second));
    }
    const bool demand = !row.Cell(1).empty(), head = !row.Cell(2).empty();
    if (demand == head) {
      constexpr std::array<int, 2> kBoth = {1, 2};
      row.Refuse(kBoth, Localized("a node has a demand (a junction) or a head it holds (a "
                                  "reservoir): one of the two cells is filled in"));
    }
    network::Node& node = model.nodes[static_cast<size_t>(place->second.index)];
    if (demand) {
      node.demands.front().base = row.Number(1);
    } else {
      // A reservoir's elevation is the head it holds, as in a network file.
      node.kind = network::NodeKind::kReservoir;
      node.elevation = row.Number(2);
      node.demands.clear();
    }
  }
  if (!header_seen) {
    throw console::Error(
        LocalizedFormat("%s: the table is empty, not even a header row", table.path.c_str()));
  }
}

// The junctions first, then the reservoirs, each in the order the rows first name them: the
// order a network file's sections give, so that the same network lists its elements alike
// whichever way it was read.
void JunctionsFirst(network::NetworkModel& model) {
  std::vector<network::Node> nodes;
  std::vector<int> moved_to(model.nodes.size());
  for (const network::NodeKind kind :
       {network::NodeKind::kJunction, network::NodeKind::kReservoir}) {
    for (size_t i = 0; i < model.nodes.size(); ++i) {
      if (model.nodes[i].kind != kind) continue;
      moved_to[i] = static_cast<int>(nodes.size());
      nodes.push_back(std::move(model.nodes[i]));
    }
  }
  model.nodes = std::move(nodes);
  for (network::Link& link : model.links) {
    link.from_node = moved_to[static_cast<size_t>(link.from_node)];
    link.to_node = moved_to[static_cast<size_t>(link.to_node)];
  }
}

}  // namespace

bool IsNetworkTable(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return false;
  text.remove_prefix(start);
  return text.starts_with(kFirstColumn) && text.size() > kFirstColumn.size() &&
         (text[kFirstColumn.size()] == ',' || text[kFirstColumn.size()] == ';');
}

network::NetworkModel ReadNetworkTables(const TableText& pipes, const TableText& nodes) {
  PipesReader reader(pipes);
  network::NetworkModel model = reader.Read();
  ReadNodes(nodes, pipes.path, reader.nodes(), model);
  JunctionsFirst(model);
  return model;
}

}  // namespace batch
