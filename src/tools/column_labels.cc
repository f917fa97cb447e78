// The names and units of the columns.
#include "tools/column_labels.h"

#include <charconv>
#include <optional>
#include <system_error>
#include <utility>

#include "console/message_catalog.h"
#include "driver/parameter_table.h"

namespace tools {
namespace {

using console::Translatable;

struct KnownColumn {
  const char* column;
  const char* name;  // translatable
  const char* unit;  // translatable, "" for none
};

constexpr const char* kSeconds = Translatable("s");
constexpr const char* kKpa = Translatable("kPa");
constexpr const char* kEventStart = Translatable("start of event %d");
constexpr const char* kEventDuration = Translatable("duration of event %d");

// The study settings as RUN.json and SWEEP.csv record them, then the results of SWEEP.csv.
constexpr KnownColumn kKnownColumns[] = {
    {"start_time_s", Translatable("start time of the run"), kSeconds},
    {"stroke_s", Translatable("valve stroke"), kSeconds},
    {"final_opening", Translatable("final opening of the valve"), ""},
    {"closure_shape", Translatable("closure shape m"), ""},
    {"end_s", Translatable("end time of the run"), kSeconds},
    {"step_s", Translatable("time step"), kSeconds},
    {"valve_table", Translatable("valve opening table"), ""},
    {"supply_table", Translatable("supply pressure table"), ""},
    {"start", Translatable("start of the run"), ""},
    {"engine", Translatable("engine"), ""},
    {"reaches", Translatable("reaches of the soonest crossed pipe"), ""},
    {"wave_speed_tolerance_pct", Translatable("wave speed tolerance"), "%"},
    {"friction", Translatable("friction model"), ""},
    {"cavitation", Translatable("cavitation model"), ""},
    {"devices", Translatable("devices' table"), ""},
    {"control_valve_stroke_s", Translatable("control valve stroke"), kSeconds},
    {"folder", Translatable("scenario"), ""},
    {"status", Translatable("status"), ""},
    {"p1_max_kPa", Translatable("P1 highest"), kKpa},
    {"p1_min_kPa", Translatable("P1 lowest"), kKpa},
    {"p2_max_kPa", Translatable("P2 highest"), kKpa},
    {"p2_min_kPa", Translatable("P2 lowest"), kKpa},
    {"p3_max_kPa", Translatable("P3 highest"), kKpa},
    {"p3_min_kPa", Translatable("P3 lowest"), kKpa},
    {"node_max_kPa", Translatable("highest at a node"), kKpa},
    {"node_min_kPa", Translatable("lowest at a node"), kKpa},
    {"q1_final_l_s", Translatable("Q1 at the end"), Translatable("l/s")},
    {"warnings", Translatable("warnings"), ""},
    {"floor_nodes", Translatable("nodes at the vapour pressure"), ""},
    {"node1_below_floor", Translatable("node 1 below the vapour pressure"), ""},
    {"valve_open_at_end", Translatable("valve open at the end"), ""},
    {"rating_nodes_above", Translatable("nodes above the rating"), ""},
    {"rating_margin_kPa", Translatable("margin to the rating"), kKpa},
    {"pressure_max_kPa", Translatable("highest pressure"), kKpa},
    {"pressure_max_element", Translatable("element of the highest pressure"), ""},
    {"pressure_max_t_s", Translatable("time of the highest pressure"), kSeconds},
    {"pressure_min_kPa", Translatable("lowest pressure"), kKpa},
    {"pressure_min_element", Translatable("element of the lowest pressure"), ""},
    {"pressure_min_t_s", Translatable("time of the lowest pressure"), kSeconds},
    {"floor_elements", Translatable("elements at the vapour pressure"), ""},
    {"rating_elements_above", Translatable("elements above the rating"), ""},
};

// A network sweep's event field, "event2.start_s": the event's number, and whether it is the
// duration; nothing for another name.
std::optional<std::pair<int, bool>> EventField(std::string_view column) {
  constexpr std::string_view kEvent = "event";
  if (!column.starts_with(kEvent)) return std::nullopt;
  column.remove_prefix(kEvent.size());
  int number = 0;
  const auto [end, error] = std::from_chars(column.data(), column.data() + column.size(), number);
  if (error != std::errc() || end == column.data() || number < 1) return std::nullopt;
  const std::string_view field(end, static_cast<size_t>(column.data() + column.size() - end));
  if (field == ".start_s") return std::pair{number, false};
  if (field == ".duration_s") return std::pair{number, true};
  return std::nullopt;
}

}  // namespace

ColumnLabel LabelOf(std::string_view column) {
  for (const driver::ParameterRow& row : driver::kParameters) {
    if (column == row.csv_column) {
      return {console::Localized(row.tool_name), console::Localized(row.tool_unit), row.tool_unit};
    }
  }
  for (const KnownColumn& known : kKnownColumns) {
    if (column == known.column) {
      return {console::Localized(known.name), *known.unit ? console::Localized(known.unit) : "",
              known.unit};
    }
  }
  if (const auto field = EventField(column)) {
    return {console::LocalizedFormat(field->second ? kEventDuration : kEventStart, field->first),
            console::Localized(kSeconds), kSeconds};
  }
  return {std::string(column), "", ""};
}

std::string NameWithUnit(const ColumnLabel& label) {
  return label.unit.empty() ? label.name : label.name + ", " + label.unit;
}

}  // namespace tools
