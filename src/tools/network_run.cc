// Reading a network run's folder.
#include "tools/network_run.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "console/cp866.h"
#include "console/error.h"
#include "console/message_catalog.h"
#include "filesys/paths.h"
#include "textio/csv.h"
#include "tools/json_reader.h"
#include "tools/run_record_reader.h"

namespace tools {
namespace {

using console::Localized;
using console::LocalizedFormat;
using Kind = JsonValue::Kind;

constexpr char kNetworkMember[] = "network";
constexpr const char* kEnvelopeColumns[] = {"element",          "kind",
                                            "head_max_m",       "head_max_t_s",
                                            "head_min_m",       "head_min_t_s",
                                            "pressure_max_kPa", "pressure_max_t_s",
                                            "pressure_min_kPa", "pressure_min_t_s"};
// Some 60 s of a few watched elements at every step of a fine grid.
constexpr filesys::FileFormat kWatchTable{"файл рядов наблюдения", 256 << 20};
const std::set<std::string> kNodeKinds = {"junction", "reservoir", "tank"};
const std::set<std::string> kLinkKinds = {"pipe", "pump", "valve"};
// A list in a warning is told by its first items; RUN.json holds them all.
constexpr size_t kWarningItemsTold = 10;

// A warning's value as a line: an object's members by name, a list by its first items.
std::string WarningText(const JsonValue& value) {
  if (value.kind == Kind::kObject) {
    std::string text;
    for (const std::string& key : value.keys) {
      text += (text.empty() ? "" : "; ") + key + " " + WarningText(value.members.at(key));
    }
    return text;
  }
  if (value.kind == Kind::kArray && value.items.size() > kWarningItemsTold) {
    std::string text;
    for (size_t i = 0; i < kWarningItemsTold; ++i) {
      text += (i ? ", " : "") + WarningText(value.items[i]);
    }
    return LocalizedFormat("[%s, … %zu in all]", text.c_str(), value.items.size());
  }
  return SettingText(value);
}

std::optional<double> Coordinate(const JsonReader& node, const char* key) {
  return node.NullableNumber(key);
}

void ReadMap(const JsonReader& network, NetworkRun& run) {
  const JsonReader map = network.Object("map");
  for (const JsonReader& node : map.Objects("nodes")) {
    NetworkNode n{node.String("id"), node.String("kind"), Coordinate(node, "x"),
                  Coordinate(node, "y")};
    if (!kNodeKinds.contains(n.kind)) {
      node.Fail("kind", LocalizedFormat("«%s», expected junction, reservoir or tank",
                                        console::PrintableText(n.kind).c_str()));
    }
    if (n.x.has_value() != n.y.has_value()) node.Fail("y", Localized("x and y go together"));
    if (!run.node_index.emplace(n.id, run.nodes.size()).second) {
      node.Fail("id", LocalizedFormat("«%s» twice", console::PrintableText(n.id).c_str()));
    }
    run.nodes.push_back(std::move(n));
  }
  for (const JsonReader& link : map.Objects("links")) {
    NetworkLink l{
        link.String("id"), link.String("kind"), link.String("from"), link.String("to"), {}};
    if (!kLinkKinds.contains(l.kind)) {
      link.Fail("kind", LocalizedFormat("«%s», expected pipe, pump or valve",
                                        console::PrintableText(l.kind).c_str()));
    }
    for (const char* end : {"from", "to"}) {
      const std::string& id = *end == 'f' ? l.from : l.to;
      if (!run.node_index.contains(id)) {
        link.Fail(end, LocalizedFormat("«%s» is not a node of the map",
                                       console::PrintableText(id).c_str()));
      }
    }
    for (const JsonValue& vertex : link.Find("vertices", Kind::kArray, false)->items) {
      if (vertex.kind != Kind::kArray || vertex.items.size() != 2 ||
          vertex.items[0].kind != Kind::kNumber || vertex.items[1].kind != Kind::kNumber) {
        link.Fail("vertices", Localized("expected a list of [x, y] pairs"));
      }
      l.vertices.push_back({vertex.items[0].number, vertex.items[1].number});
    }
    if (!run.link_index.emplace(l.id, run.links.size()).second) {
      link.Fail("id", LocalizedFormat("«%s» twice", console::PrintableText(l.id).c_str()));
    }
    run.links.push_back(std::move(l));
  }
  // The counts say what the run read; the map must hold as many of each.
  for (const char* kind : {"junction", "reservoir", "tank", "pipe", "pump", "valve"}) {
    const std::string member = std::string(kind) + "s";
    size_t in_map = 0;
    for (const NetworkNode& n : run.nodes) in_map += n.kind == kind;
    for (const NetworkLink& l : run.links) in_map += l.kind == kind;
    if (network.Integer(member) != static_cast<int>(in_map)) {
      network.Fail(member,
                   LocalizedFormat("%d, but the map has %zu", network.Integer(member), in_map));
    }
  }
}

bool IsElement(const NetworkRun& run, const std::string& id) {
  return run.node_index.contains(id) || run.link_index.contains(id);
}

void ReadNetwork(const JsonReader& network, NetworkRun& run) {
  run.file = network.String("file");
  run.rating = network.NullableNumber("rating_kPa");
  ReadMap(network, run);
  for (const JsonReader& event : network.Objects("events")) {
    NetworkEvent e{event.String("element"), event.String("kind"), event.String("action"),
                   event.Number("start_s"), event.NullableNumber("duration_s")};
    if (!IsElement(run, e.element)) {
      event.Fail("element", LocalizedFormat("«%s» is not in the map",
                                            console::PrintableText(e.element).c_str()));
    }
    run.events.push_back(std::move(e));
  }
  for (const JsonReader& device : network.Objects("devices")) {
    NetworkDevice d{device.String("name"), device.String("kind"), device.String("at"), {}, {}};
    if (!IsElement(run, d.at)) {
      device.Fail("at",
                  LocalizedFormat("«%s» is not in the map", console::PrintableText(d.at).c_str()));
    }
    if (const std::optional<double> at_m = device.LaterNumber("at_m")) {
      const double length = device.Number("pipe_length_m");
      if (!(*at_m > 0 && *at_m < length)) {
        device.Fail("at_m", LocalizedFormat("expected a distance within the pipe's %g m", length));
      }
      d.at_m = at_m;
      d.along = *at_m / length;
    }
    run.devices.push_back(std::move(d));
  }
  for (const JsonValue& id : network.Find("watch", Kind::kArray, false)->items) {
    if (id.kind != Kind::kString) network.Fail("watch", Localized("expected a list of ids"));
    run.watch.push_back(id.text);
  }
}

[[noreturn]] void FailAtLine(const std::string& path, int line, const std::string& problem) {
  throw console::Error(LocalizedFormat("%s: line %d: %s", path.c_str(), line, problem.c_str()));
}

void ReadEnvelope(const std::string& path, NetworkRun& run) {
  const std::vector<textio::CsvRecord> records =
      textio::ReadCsv(ReadWholeFile(path, kEnvelopeTable), ',', path);
  std::string header;
  for (const char* column : kEnvelopeColumns) {
    if (!header.empty()) header += ',';
    header += column;
  }
  if (records.empty() || !std::equal(records[0].cells.begin(), records[0].cells.end(),
                                     std::begin(kEnvelopeColumns), std::end(kEnvelopeColumns))) {
    std::string read;
    if (!records.empty()) {
      for (const std::string& cell : records[0].cells) read += (read.empty() ? "" : ",") + cell;
    }
    FailAtLine(path, 1,
               LocalizedFormat("expected the header %s, read %s", header.c_str(),
                               console::PrintableText(read).c_str()));
  }
  for (size_t r = 1; r < records.size(); ++r) {
    const textio::CsvRecord& record = records[r];
    if (textio::IsBlank(record) && r + 1 == records.size()) break;
    if (record.cells.size() != std::size(kEnvelopeColumns)) {
      FailAtLine(path, record.line,
                 LocalizedFormat("expected %zu cells, read %zu", std::size(kEnvelopeColumns),
                                 record.cells.size()));
    }
    ElementEnvelope row;
    row.line = record.line;
    row.element = record.cells[0];
    row.kind = record.cells[1];
    Number* numbers[] = {&row.head_max,      &row.head_max_time,    &row.head_min,
                         &row.head_min_time, &row.pressure_max,     &row.pressure_max_time,
                         &row.pressure_min,  &row.pressure_min_time};
    for (size_t k = 0; k < std::size(numbers); ++k) {
      const std::string& text = record.cells[k + 2];
      const std::optional<double> value = ParseDecimal(text);
      if (!value) {
        FailAtLine(path, record.line,
                   LocalizedFormat("%s: not a number «%s»", kEnvelopeColumns[k + 2],
                                   console::PrintableText(text).c_str()));
      }
      *numbers[k] = {*value, text};
    }
    const bool node = run.node_index.contains(row.element);
    const bool link = run.link_index.contains(row.element);
    const std::string kind = node   ? run.nodes[run.node_index.at(row.element)].kind
                             : link ? run.links[run.link_index.at(row.element)].kind
                                    : "";
    if (kind != row.kind) {
      FailAtLine(path, record.line,
                 LocalizedFormat("%s «%s» is not one of the network in RUN.json: files of "
                                 "different runs?",
                                 console::PrintableText(row.kind).c_str(),
                                 console::PrintableText(row.element).c_str()));
    }
    if (!run.envelope_index.emplace(row.element, run.envelope.size()).second) {
      FailAtLine(
          path, record.line,
          LocalizedFormat("«%s» a second time", console::PrintableText(row.element).c_str()));
    }
    run.envelope.push_back(std::move(row));
  }
  if (run.envelope.size() != run.nodes.size() + run.links.size()) {
    for (const NetworkNode& n : run.nodes) {
      if (!run.envelope_index.contains(n.id)) {
        throw console::Error(
            LocalizedFormat("%s: no row for the %s «%s» of RUN.json: files of different runs?",
                            path.c_str(), n.kind.c_str(), console::PrintableText(n.id).c_str()));
      }
    }
    for (const NetworkLink& l : run.links) {
      if (!run.envelope_index.contains(l.id)) {
        throw console::Error(
            LocalizedFormat("%s: no row for the %s «%s» of RUN.json: files of different runs?",
                            path.c_str(), l.kind.c_str(), console::PrintableText(l.id).c_str()));
      }
    }
  }
}

// Each column named for an element the run watched, each cell a number.
WatchTable ReadWatch(const std::string& path, const NetworkRun& run) {
  const std::vector<textio::CsvRecord> records =
      textio::ReadCsv(ReadWholeFile(path, kWatchTable), ',', path);
  if (records.empty() || records[0].cells.empty() || records[0].cells[0] != "t_s") {
    FailAtLine(path, 1, Localized("expected a header starting with t_s"));
  }
  WatchTable table;
  table.columns.assign(records[0].cells.begin() + 1, records[0].cells.end());
  for (const std::string& column : table.columns) {
    const std::string element = column.substr(0, column.rfind('.'));
    if (std::find(run.watch.begin(), run.watch.end(), element) == run.watch.end()) {
      FailAtLine(path, 1,
                 LocalizedFormat("column %s: «%s» is not watched in RUN.json: files of different "
                                 "runs?",
                                 console::PrintableText(column).c_str(),
                                 console::PrintableText(element).c_str()));
    }
  }
  for (size_t r = 1; r < records.size(); ++r) {
    const textio::CsvRecord& record = records[r];
    if (textio::IsBlank(record) && r + 1 == records.size()) break;
    if (record.cells.size() != table.columns.size() + 1) {
      FailAtLine(path, record.line,
                 LocalizedFormat("expected %zu cells, read %zu", table.columns.size() + 1,
                                 record.cells.size()));
    }
    NumberRow row;
    for (const std::string& cell : record.cells) {
      const std::optional<double> value = ParseDecimal(cell);
      if (!value) {
        FailAtLine(path, record.line,
                   LocalizedFormat("not a number «%s»", console::PrintableText(cell).c_str()));
      }
      row.push_back({*value, cell});
    }
    table.rows.push_back(std::move(row));
  }
  return table;
}

template <typename T>
const T* Find(const std::map<std::string, size_t>& index, const std::vector<T>& items,
              const std::string& id) {
  const auto it = index.find(id);
  return it == index.end() ? nullptr : &items[it->second];
}

}  // namespace

const NetworkNode* NetworkRun::Node(const std::string& id) const {
  return Find(node_index, nodes, id);
}
const NetworkLink* NetworkRun::Link(const std::string& id) const {
  return Find(link_index, links, id);
}
const ElementEnvelope* NetworkRun::Envelope(const std::string& id) const {
  return Find(envelope_index, envelope, id);
}

std::optional<NetworkRun> ReadNetworkRun(const std::string& folder) {
  const std::string path = filesys::JoinPath(folder, kRunRecordName);
  if (!std::filesystem::exists(path)) return std::nullopt;
  const JsonValue document = ReadRunRecordDocument(path);
  if (!document.members.contains(kNetworkMember)) return std::nullopt;
  const JsonReader top(path, document, "");
  NetworkRun run;
  run.program = top.String("program");
  run.version = top.String("version");
  if (document.members.contains("engine")) run.engine = top.String("engine");
  if (document.members.contains("settings")) {
    const JsonReader settings = top.Object("settings");
    for (const std::string& key : settings.value().keys) {
      run.settings.push_back({key, SettingText(settings.value().members.at(key))});
    }
  }
  if (document.members.contains("warnings")) {
    const JsonReader warnings = top.Object("warnings");
    for (const std::string& key : warnings.value().keys) {
      const JsonValue& warning = warnings.value().members.at(key);
      // The count of them is no warning, and a warning that did not arise is null.
      if (key == "count" || warning.kind == Kind::kNull) continue;
      run.warnings.push_back({key, WarningText(warning)});
    }
  }
  ReadNetwork(top.Object(kNetworkMember), run);
  ReadEnvelope(filesys::JoinPath(folder, "ENVELOPE.csv"), run);
  const std::string watch = filesys::JoinPath(folder, "WATCH.csv");
  if (std::filesystem::exists(watch)) run.watch_table = ReadWatch(watch, run);
  return run;
}

}  // namespace tools
