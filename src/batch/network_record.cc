// The run record of a network run.
#include "batch/network_record.h"

#include "batch/device_series.h"
#include "batch/run_record.h"
#include "batch/usage_error.h"
#include "driver/parameter_table.h"
#include "network/control_valve.h"
#include "network/link_laws.h"
#include "textio/json.h"

namespace batch {
namespace {

using textio::JsonWriter;
using Kind = network::TransientEvent::Kind;

void WriteElement(JsonWriter& json, std::string_view key, const ElementExtremes& row,
                  bool highest) {
  json.BeginObject(key);
  json.String("element", row.id);
  json.String("kind", row.kind);
  json.Double("pressure_Pa", highest ? row.pressure_max : row.pressure_min);
  json.Double("time_s", highest ? row.pressure_max_t : row.pressure_min_t);
  json.EndObject();
}

void WriteParameters(JsonWriter& json, const moc::Transient& engine, const Options& options) {
  json.BeginObject("parameters");
  const moc::Liquid& liquid = engine.network().liquid;
  // The modulus is the study's; the liquid's density and viscosity are the file's.
  for (const auto& [parameter, si] :
       {std::pair{driver::Parameter::kDensity, liquid.density},
        std::pair{driver::Parameter::kViscosity, liquid.kinematic_viscosity},
        std::pair{driver::Parameter::kElasticModulus, liquid.bulk_modulus}}) {
    const driver::ParameterRow& row = driver::RowOf(parameter);
    const auto& given = options.parameters[static_cast<int>(parameter)];
    json.BeginObject(row.option);
    json.String("name", row.name);
    if (parameter == driver::Parameter::kElasticModulus) {
      json.Double("value", si / row.to_si_multiplier * row.to_si_divisor);
    } else {
      json.Null("value");
    }
    json.String("unit", row.unit);
    json.Double("si", si);
    json.String("from", parameter == driver::Parameter::kElasticModulus
                            ? (given ? "option" : "answers")
                            : "network");
    json.EndObject();
  }
  json.EndObject();
}

void WriteWarnings(JsonWriter& json, const PreparedNetwork& prepared, const NetworkResults& results,
                   const NetworkFigures& figures) {
  json.BeginObject("warnings");
  json.Integer("count", static_cast<long long>(figures.warnings.size()));
  json.BeginArray("messages");
  for (const std::string& warning : figures.warnings) json.String("", warning);
  json.EndArray();
  if (prepared.model.not_modelled.empty()) {
    json.Null("not_modelled");
  } else {
    json.String("not_modelled", prepared.model.not_modelled);
  }
  if (!figures.at_floor.empty()) {
    json.BeginObject("floor");
    json.Double("pressure_Pa", results.floor_pressure);
    json.BeginArray("elements");
    for (size_t row : figures.at_floor) json.String("", results.rows[row].id);
    json.EndArray();
    json.EndObject();
  } else {
    json.Null("floor");
  }
  if (results.rating) {
    json.BeginObject("rating");
    json.Double("rating_Pa", *results.rating);
    json.BeginArray("elements_above");
    for (size_t row : figures.above_rating) json.String("", results.rows[row].id);
    json.EndArray();
    json.Double("margin_Pa", *figures.rating_margin);
    json.EndObject();
  } else {
    json.Null("rating");
  }
  json.BeginArray("tanks_emptied");
  for (const auto& [id, time] : results.tanks_emptied) {
    json.BeginObject();
    json.String("tank", id);
    json.Double("time_s", time);
    json.EndObject();
  }
  json.EndArray();
  json.BeginArray("friction_misfits");
  for (const auto& [id, misfit] : prepared.built.friction_misfits) {
    json.BeginObject();
    json.String("pipe", id);
    json.Double("difference_pct", misfit * 100);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

void WriteGrid(JsonWriter& json, const PreparedNetwork& prepared, const moc::Transient& engine) {
  const moc::Grid& grid = engine.grid();
  json.BeginObject("grid");
  json.Double("time_step_s", grid.time_step);
  json.Integer("sections", grid.section_count);
  json.BeginArray("pipes");
  for (size_t k = 0; k < prepared.model.links.size(); ++k) {
    // A pipe cut by devices in its pieces, from its start, each under the pipe's id.
    for (const int p : prepared.built.link_pieces[k]) {
      const moc::PipeGrid& pipe = grid.pipes[static_cast<size_t>(p)];
      json.BeginObject();
      json.String("pipe", prepared.model.links[k].id);
      WriteGridPipe(json, engine.network().pipes[static_cast<size_t>(p)].length, pipe);
      json.EndObject();
    }
  }
  json.EndArray();
  json.EndObject();
}

void WriteMap(JsonWriter& json, const network::NetworkModel& model) {
  json.BeginObject("map");
  json.BeginArray("nodes");
  for (size_t i = 0; i < model.nodes.size(); ++i) {
    json.BeginObject();
    json.String("id", model.nodes[i].id);
    json.String("kind", NodeKindName(model.nodes[i].kind));
    const bool placed = i < model.has_coordinates.size() && model.has_coordinates[i];
    if (placed) {
      json.Double("x", model.coordinates[i].x);
      json.Double("y", model.coordinates[i].y);
    } else {
      json.Null("x");
      json.Null("y");
    }
    json.EndObject();
  }
  json.EndArray();
  json.BeginArray("links");
  for (size_t k = 0; k < model.links.size(); ++k) {
    const network::Link& link = model.links[k];
    json.BeginObject();
    json.String("id", link.id);
    json.String("kind", LinkKindName(link.kind));
    json.String("from", model.nodes[static_cast<size_t>(link.from_node)].id);
    json.String("to", model.nodes[static_cast<size_t>(link.to_node)].id);
    json.BeginArray("vertices");
    if (k < model.vertices.size()) {
      for (const network::MapPoint& point : model.vertices[k]) {
        json.BeginArray();
        json.Double("", point.x);
        json.Double("", point.y);
        json.EndArray();
      }
    }
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

void WriteEvents(JsonWriter& json, const NetworkRunOptions& given, double flow_to_si) {
  json.BeginArray("events");
  for (const EventOption& option : given.events) {
    const network::TransientEvent& event = option.event;
    static constexpr const char* kKinds[] = {"valve", "pump", "demand", "burst"};
    static constexpr const char* kActions[] = {"close", "trip", "set", "open"};
    const int kind = static_cast<int>(event.kind);
    json.BeginObject();
    json.String("element", event.element);
    json.String("kind", kKinds[kind]);
    json.String("action", kActions[kind]);
    json.Double("start_s", event.start_s);
    if (event.kind == Kind::kValve) {
      json.Double("duration_s", event.duration_s);
    } else {
      json.Null("duration_s");
    }
    if (event.kind == Kind::kDemand) json.Double("flow_m3_s", event.value * flow_to_si);
    if (event.kind == Kind::kBurst) json.Double("area_m2", event.value);
    json.EndObject();
  }
  json.EndArray();
}

// The valves that act during the run, each with what the file set and the state it started
// in, and the stroke that bounds them; a valve the file fixes or a throttle keeps its loss and
// is not listed.
void WriteControlValves(JsonWriter& json, const network::NetworkModel& model,
                        const network::SteadyState& steady, double stroke_s) {
  json.BeginObject("control_valves");
  json.Double("stroke_s", stroke_s);
  json.BeginArray("valves");
  for (size_t k = 0; k < model.links.size(); ++k) {
    const network::Link& link = model.links[k];
    if (!network::ControlOf(link)) continue;
    static constexpr const char* kTypes[] = {"PRV", "PSV", "PBV", "FCV", "TCV", "GPV"};
    static constexpr const char* kStates[] = {"open", "closed", "active"};
    json.BeginObject();
    json.String("valve", link.id);
    json.String("type", kTypes[static_cast<int>(link.valve_type)]);
    if (link.valve_type == network::ValveType::kFCV) {
      json.Double("flow_m3_s", link.setting);
    } else if (link.valve_type != network::ValveType::kGPV) {
      json.Double("pressure_head_m", link.setting);
      json.Double("head_m", network::PressureValveHead(model, link));
    }
    json.String("steady_state", kStates[static_cast<int>(steady.states[k])]);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

void WriteNetwork(JsonWriter& json, const Options& options, const PreparedNetwork& prepared,
                  const NetworkResults& results) {
  const network::NetworkModel& model = prepared.model;
  json.BeginObject("network");
  json.String("file", *options.network.file);
  if (options.network.nodes) json.String("nodes", *options.network.nodes);
  // By kind, in the order of the enumerations.
  long long counts[3] = {0, 0, 0}, links[3] = {0, 0, 0};
  for (const network::Node& node : model.nodes) ++counts[static_cast<int>(node.kind)];
  for (const network::Link& link : model.links) ++links[static_cast<int>(link.kind)];
  json.Integer("junctions", counts[0]);
  json.Integer("reservoirs", counts[1]);
  json.Integer("tanks", counts[2]);
  json.Integer("pipes", links[0]);
  json.Integer("pumps", links[1]);
  json.Integer("valves", links[2]);
  if (results.rating) {
    json.Double("rating_kPa", *results.rating / 1000);
  } else {
    json.Null("rating_kPa");
  }
  WriteMap(json, model);
  WriteEvents(json, options.network, model.options.flow_to_si);
  WriteControlValves(json, model, prepared.steady,
                     options.settings.Number(Setting::kControlValveStroke));
  if (results.devices) {
    WriteDevices(json, &*results.devices);
  } else {
    json.BeginArray("devices");
    json.EndArray();
  }
  json.BeginArray("watch");
  for (const std::string& id : options.network.watch) json.String("", id);
  json.EndArray();
  json.EndObject();
}

}  // namespace

std::string NetworkRunRecordJson(const Options& options, const PreparedNetwork& prepared,
                                 const moc::Transient& engine, const NetworkResults& results,
                                 const NetworkFigures& figures, std::string_view version) {
  JsonWriter json;
  json.BeginObject();
  json.String("program", kProgramName);
  json.String("version", version);
  WriteParameters(json, engine, options);
  WriteSettings(json, options.settings, 0, static_cast<float>(results.end_time),
                static_cast<float>(engine.grid().time_step));
  json.BeginObject("figures");
  if (!results.rows.empty()) {
    WriteElement(json, "highest", results.rows[figures.highest], true);
    WriteElement(json, "lowest", results.rows[figures.lowest], false);
  }
  json.EndObject();
  WriteWarnings(json, prepared, results, figures);
  WriteGrid(json, prepared, engine);
  if (results.cavities) {
    json.BeginObject("cavities");
    json.Integer("count", static_cast<long long>(results.cavities->size()));
    json.EndObject();
  } else {
    json.Null("cavities");
  }
  WriteNetwork(json, options, prepared, results);
  json.EndObject();
  return json.Text();
}

}  // namespace batch
