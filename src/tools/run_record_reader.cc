// Reading the run record.
#include "tools/run_record_reader.h"

#include "console/cp866.h"
#include "console/error.h"
#include "console/message_catalog.h"
#include "driver/parameter_table.h"
#include "filesys/file_source.h"
#include "tools/json_reader.h"
#include "tools/json_value.h"
#include "tools/plot_data.h"
#include "tools/texts.h"

namespace tools {
namespace {

using console::Localized;
using Kind = JsonValue::Kind;

// A characteristics run records each pipe's grid, some 200 bytes a pipe.
constexpr filesys::FileFormat kRunRecordFile{texts::kRunRecordKind, 64 << 20};

using Reader = JsonReader;

// A cavity's side of a device in line, which only such a cavity records: −1 without.
int CavitySide(const Reader& cavity) {
  if (!cavity.value().members.contains("side")) return -1;
  const std::string side = cavity.String("side");
  if (side == "upstream") return 0;
  if (side == "downstream") return 1;
  cavity.Fail("side", console::LocalizedFormat("«%s», expected upstream or downstream",
                                               console::PrintableText(side).c_str()));
}

study::PressureExtreme Extreme(const Reader& r) {
  return {static_cast<float>(r.Number("pressure_Pa")), r.Integer("node"), r.Number("chainage_m"),
          static_cast<float>(r.Number("time_s"))};
}

void ReadFigures(const Reader& figures, const Reader& warnings, study::RunFigures& f) {
  f.wave_speed = figures.Number("wave_speed_m_s");
  f.length = figures.Number("length_m");
  f.reflection_time = figures.Number("reflection_time_s");
  f.valve_area = figures.Number("valve_flow_area_m2");
  if (const auto closing = figures.NullableObject("closing")) {
    f.closing_time = static_cast<float>(closing->Number("time_s"));
    f.shut_time = closing->LaterNumber("shut_s").value_or(study::kNeverShut);
    f.closing =
        study::ValveClosing{closing->Number("flow_m3_s"), closing->Number("velocity_m_s"),
                            closing->Number("joukowsky_Pa"), closing->Number("pressure_before_Pa"),
                            closing->Number("surge_Pa")};
  }
  f.highest = Extreme(figures.Object("highest"));
  f.lowest = Extreme(figures.Object("lowest"));
  if (const auto floor = warnings.NullableObject("floor")) {
    f.floor.nodes = floor->Integers("nodes");
    if (static_cast<int>(f.floor.nodes.size()) != floor->Integer("node_count")) {
      floor->Fail("node_count", Localized("not equal to the number of nodes in nodes"));
    }
    f.floor.chainage_from = floor->Number("chainage_from_m");
    f.floor.chainage_to = floor->Number("chainage_to_m");
    f.floor.first_time = static_cast<float>(floor->Number("first_time_s"));
    f.floor.last_time = static_cast<float>(floor->Number("last_time_s"));
  }
  if (const auto node1 = warnings.NullableObject("node1_below_floor")) {
    f.node1_below_floor = static_cast<float>(node1->Number("pressure_Pa"));
    f.node1_below_floor_time = static_cast<float>(node1->Number("time_s"));
  }
  if (const auto open = warnings.NullableObject("valve_open_at_end")) {
    f.valve_open_at_end = true;
    f.closing_time = static_cast<float>(open->Number("closing_time_s"));
    f.run_end = static_cast<float>(open->Number("run_end_s"));
  }
  if (const auto rating = warnings.NullableObject("rating")) {
    f.rating = study::RatingCheck{rating->Number("rating_Pa"), rating->Integers("nodes_above"),
                                  rating->Number("margin_Pa")};
  }
  if (warnings.Integer("count") != f.WarningCount()) {
    warnings.Fail("count", Localized("not equal to the number of warnings in the file"));
  }
}

}  // namespace

std::string SettingText(const JsonValue& value) {
  switch (value.kind) {
    case Kind::kNull:
      return "—";
    case Kind::kBool:
      return Localized(value.boolean ? texts::kYes : texts::kNo);
    case Kind::kArray: {
      std::string text;
      for (const JsonValue& item : value.items) {
        text += text.empty() ? "[" : ", ";
        text += SettingText(item);
      }
      text += text.empty() ? "[]" : "]";
      return text;
    }
    case Kind::kObject:
      return "{…}";
    default:
      return value.text;
  }
}

namespace {

// RUN.json's "devices": each device's place, its columns as written and its extremes.
std::vector<study::DeviceFacts> ReadDevices(const Reader& top) {
  std::vector<study::DeviceFacts> devices;
  if (!top.value().members.contains("devices") ||
      top.Find("devices", Kind::kArray, true) == nullptr) {
    return devices;
  }
  for (const Reader& device : top.Objects("devices")) {
    study::DeviceFacts facts;
    facts.name = device.String("name");
    facts.kind = device.String("kind");
    facts.quantities = study::DeviceQuantities(facts.kind);
    if (facts.quantities.empty()) device.Fail("kind", Localized("no such kind of device"));
    facts.chainage = device.Number("chainage_m");
    facts.node = device.Integer("node");
    facts.envelope_node = device.Integer("envelope_node");
    const JsonValue& columns = *device.Find("columns", Kind::kObject, false);
    for (const std::string& key : columns.keys) {
      const JsonValue& cell = columns.members.at(key);
      if (cell.kind != Kind::kString) device.Fail("columns." + key, Localized("expected a string"));
      facts.cells[key] = cell.text;
    }
    const Reader extremes = device.Object("extremes");
    for (study::DeviceQuantity& q : facts.quantities) {
      const Reader e = extremes.Object(q.quantity);
      q.least = e.Number("least");
      q.least_time = e.Number("least_time_s");
      q.most = e.Number("most");
      q.most_time = e.Number("most_time_s");
    }
    facts.emptied_at = device.NullableNumber("emptied_s");
    facts.shut_at = device.NullableNumber("shut_s");
    facts.spilled_m3 = device.NullableNumber("spilled_m3");
    devices.push_back(std::move(facts));
  }
  return devices;
}

}  // namespace

const RecordedParameter* RunRecord::Parameter(const std::string& option) const {
  for (const RecordedParameter& p : parameters) {
    if (p.option == option) return &p;
  }
  return nullptr;
}

JsonValue ReadRunRecordDocument(const std::string& path) {
  JsonValue document = ParseJson(ReadWholeFile(path, kRunRecordFile), path);
  if (document.kind != Kind::kObject) {
    throw console::Error(console::LocalizedFormat("%s: expected a JSON object", path.c_str()));
  }
  return document;
}

RunRecord ReadRunRecord(const std::string& path) {
  const JsonValue document = ReadRunRecordDocument(path);
  const Reader top(path, document, "");
  RunRecord record;
  record.program = top.String("program");
  record.version = top.String("version");
  record.segment_folder = top.String("segment_folder");
  // Records name their engine since there is more than one; the older ones are the lumped
  // engine's.
  if (document.members.contains("engine")) record.engine = top.String("engine");
  const Reader parameters = top.Object("parameters");
  for (const driver::ParameterRow& row : driver::kParameters) {
    const Reader p = parameters.Object(row.option);
    record.parameters.push_back({row.option, p.String("name"), p.String("unit"),
                                 p.NullableNumber("value"), p.Number("si")});
  }
  const Reader settings = top.Object("settings");
  for (const std::string& key : settings.value().keys) {
    record.settings.push_back({key, SettingText(settings.value().members.at(key))});
  }
  // The cavities' warnings are among the count that ReadFigures checks.
  if (top.value().members.contains("cavities")) {
    if (const std::optional<Reader> cavities = top.NullableObject("cavities")) {
      if (const std::optional<Reader> largest = cavities->NullableObject("largest")) {
        record.figures.cavities =
            study::CavityFigures{static_cast<long long>(cavities->Number("count")),
                                 largest->Number("chainage_m"),
                                 largest->Number("most_volume_m3"),
                                 largest->Number("opened_s"),
                                 largest->NullableNumber("collapsed_s"),
                                 largest->NullableNumber("pressure_after_collapse_Pa").value_or(0),
                                 CavitySide(*largest)};
      }
    }
  }
  ReadFigures(top.Object("figures"), top.Object("warnings"), record.figures);
  if (top.value().members.contains("grid")) {
    if (const std::optional<Reader> grid = top.NullableObject("grid")) {
      record.grid_sections = static_cast<long long>(grid->Number("sections"));
      const auto pipes = grid->value().members.find("pipes");
      if (pipes != grid->value().members.end() && pipes->second.kind == Kind::kArray) {
        record.grid_pipes = static_cast<long long>(pipes->second.items.size());
      }
    }
  }
  record.devices = ReadDevices(top);
  return record;
}

}  // namespace tools
