// The names and units of the columns.
#include "tools/column_labels.h"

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
};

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
  return {std::string(column), "", ""};
}

std::string NameWithUnit(const ColumnLabel& label) {
  return label.unit.empty() ? label.name : label.name + ", " + label.unit;
}

}  // namespace tools
