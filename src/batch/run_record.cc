// The run record.
#include "batch/run_record.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "batch/study_settings.h"
#include "batch/usage_error.h"
#include "driver/parameter_table.h"
#include "model/constants.h"
#include "textio/json.h"
#include "textio/number_store.h"
#include "textio/number_syntax.h"

namespace batch {
namespace {

using textio::JsonWriter;

}  // namespace

void WriteSettings(JsonWriter& json, const StudySettings& settings, float start, float end,
                   float step) {
  json.BeginObject("settings");
  json.Float("start_time_s", start);
  for (int k = 0; k < kSettingCount; ++k) {
    const Setting setting = static_cast<Setting>(k);
    const SettingRow& row = kSettings[k];
    const std::optional<std::string>& given = settings.given[k];
    if (setting == Setting::kEnd) {
      json.Float(row.csv_column, end);
    } else if (setting == Setting::kStep) {
      json.Float(row.csv_column, step);
    } else if (row.kind == SettingKind::kFile || (!given && row.default_text == nullptr)) {
      if (given) {
        json.String(row.csv_column, *given);
      } else {
        json.Null(row.csv_column);
      }
    } else if (WordValued(row)) {
      json.String(row.csv_column, given ? *given : row.default_text);
    } else {
      json.Double(row.csv_column, settings.Number(setting));
    }
  }
  json.EndObject();
}

namespace {

void WriteParameters(JsonWriter& json, const Answers& answers, const pipesurge::Model& m) {
  json.BeginObject("parameters");
  for (int k = 0; k < driver::kParameterCount; ++k) {
    const driver::ParameterRow& row = driver::kParameters[k];
    json.BeginObject(row.option);
    json.String("name", row.name);
    // As the dialog reads the answer, before the conversion to SI.
    if (const auto value = textio::StoreReal(textio::ParseAnswer(answers[k]))) {
      json.Float("value", *value);
    } else {
      json.Null("value");
    }
    json.String("unit", row.unit);
    json.Float("si", m.*row.field);
    json.EndObject();
  }
  json.EndObject();
}

void WriteExtreme(JsonWriter& json, std::string_view key, const study::PressureExtreme& e) {
  json.BeginObject(key);
  json.Float("pressure_Pa", e.pressure);
  json.Integer("node", e.node);
  json.Double("chainage_m", e.chainage);
  json.Float("time_s", e.time);
  json.EndObject();
}

void WriteFigures(JsonWriter& json, const study::RunFigures& f) {
  json.BeginObject("figures");
  json.Double("wave_speed_m_s", f.wave_speed);
  json.Double("length_m", f.length);
  json.Double("reflection_time_s", f.reflection_time);
  json.Double("valve_flow_area_m2", f.valve_area);
  if (f.closing) {
    json.BeginObject("closing");
    json.Float("time_s", f.closing_time);
    if (std::isfinite(f.shut_time)) {
      json.Double("shut_s", f.shut_time);
    } else {
      json.Null("shut_s");
    }
    json.Double("flow_m3_s", f.closing->flow);
    json.Double("velocity_m_s", f.closing->velocity);
    json.Double("pressure_before_Pa", f.closing->pressure_before);
    json.Double("surge_Pa", f.closing->surge);
    json.Double("joukowsky_Pa", f.closing->joukowsky);
    json.EndObject();
  } else {
    json.Null("closing");
  }
  WriteExtreme(json, "highest", f.highest);
  WriteExtreme(json, "lowest", f.lowest);
  json.EndObject();
}

void WriteWarnings(JsonWriter& json, const study::RunFigures& f) {
  json.BeginObject("warnings");
  json.Integer("count", f.WarningCount());
  if (!f.floor.nodes.empty()) {
    json.BeginObject("floor");
    json.Float("pressure_Pa", pipesurge::kLeastNodePressure);
    json.Integer("node_count", static_cast<long long>(f.floor.nodes.size()));
    json.IntegerArray("nodes", f.floor.nodes);
    json.Double("chainage_from_m", f.floor.chainage_from);
    json.Double("chainage_to_m", f.floor.chainage_to);
    json.Float("first_time_s", f.floor.first_time);
    json.Float("last_time_s", f.floor.last_time);
    json.EndObject();
  } else {
    json.Null("floor");
  }
  if (f.node1_below_floor) {
    json.BeginObject("node1_below_floor");
    json.Float("pressure_Pa", *f.node1_below_floor);
    json.Float("time_s", f.node1_below_floor_time);
    json.EndObject();
  } else {
    json.Null("node1_below_floor");
  }
  if (f.valve_open_at_end) {
    json.BeginObject("valve_open_at_end");
    json.Float("closing_time_s", f.closing_time);
    json.Float("run_end_s", f.run_end);
    json.EndObject();
  } else {
    json.Null("valve_open_at_end");
  }
  if (f.rating) {
    json.BeginObject("rating");
    json.Double("rating_Pa", f.rating->rating);
    json.IntegerArray("nodes_above", f.rating->nodes_above);
    json.Double("margin_Pa", f.rating->margin);
    json.EndObject();
  } else {
    json.Null("rating");
  }
  json.EndObject();
}

void WriteSampledPlaces(JsonWriter& json, const study::LineEnvelope& envelope) {
  json.BeginObject("sampled_at");
  for (const auto& [key, node] :
       {std::pair{"p1", envelope.first_point}, std::pair{"p2", envelope.middle_point},
        std::pair{"p3", envelope.valve_point}}) {
    json.BeginObject(key);
    json.Integer("node", node);
    if (node >= 1 && node <= envelope.node_count()) {
      json.Double("chainage_m", envelope.chainages[static_cast<size_t>(node) - 1]);
    } else {
      json.Null("chainage_m");
    }
    json.EndObject();
  }
  json.EndObject();
}

}  // namespace

void WriteGridPipe(JsonWriter& json, double length, const moc::PipeGrid& pipe) {
  json.Double("length_m", length);
  json.Integer("reaches", pipe.reaches);
  json.Double("wave_speed_m_s", pipe.wave_speed);
  json.Double("adjusted_wave_speed_m_s", pipe.adjusted_wave_speed);
  json.Double("adjustment_pct", pipe.Adjustment() * 100);
}

namespace {

void WriteGrid(JsonWriter& json, const MocRun* moc) {
  if (moc == nullptr) {
    json.Null("grid");
    return;
  }
  json.BeginObject("grid");
  json.Double("time_step_s", moc->grid.time_step);
  // The rows of the line whose final state REZULT.BAS lists, line k row final_state_rows[k − 1].
  json.IntegerArray("final_state_rows", moc->final_state_rows);
  json.Integer("sections", moc->grid.section_count);
  json.BeginArray("pipes");
  for (size_t p = 0; p < moc->grid.pipes.size(); ++p) {
    const moc::PipeGrid& pipe = moc->grid.pipes[p];
    json.BeginObject();
    json.Integer("segment", moc->origins[p].segment);
    json.Integer("piece", moc->origins[p].piece);
    WriteGridPipe(json, moc->pipe_lengths[p], pipe);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

// key: "" for an element of an array.
void WriteCavity(JsonWriter& json, std::string_view key, const moc::Cavity& cavity) {
  json.BeginObject(key);
  json.Double("chainage_m", cavity.chainage);
  json.Double("elevation_m", cavity.elevation);
  json.Double("opened_s", cavity.opened);
  json.Double("most_volume_m3", cavity.most_volume);
  // Only at a device in line's node, whose two sides share its chainage.
  if (cavity.side >= 0) json.String("side", cavity.side == 0 ? "upstream" : "downstream");
  if (cavity.collapsed) {
    json.Double("collapsed_s", *cavity.collapsed);
    json.Double("pressure_after_collapse_Pa", cavity.pressure_after_collapse);
  } else {
    json.Null("collapsed_s");
    json.Null("pressure_after_collapse_Pa");
  }
  json.EndObject();
}

// A separated column opens and closes cavities at thousands of sections, again and again: the
// record keeps their count, the largest, and the collapses that load the pipe the most.
constexpr size_t kRecordedCollapses = 100;

void WriteCavities(JsonWriter& json, const MocRun* moc) {
  if (moc == nullptr || !moc->cavities) {
    json.Null("cavities");
    return;
  }
  const std::vector<moc::Cavity>& cavities = *moc->cavities;
  json.BeginObject("cavities");
  json.Integer("count", static_cast<long long>(cavities.size()));
  const moc::Cavity* largest = nullptr;
  std::vector<const moc::Cavity*> collapses;
  for (const moc::Cavity& cavity : cavities) {
    if (largest == nullptr || cavity.most_volume > largest->most_volume) largest = &cavity;
    if (cavity.collapsed) collapses.push_back(&cavity);
  }
  if (largest != nullptr) {
    WriteCavity(json, "largest", *largest);
  } else {
    json.Null("largest");
  }
  const size_t kept = std::min(collapses.size(), kRecordedCollapses);
  std::partial_sort(collapses.begin(), collapses.begin() + static_cast<std::ptrdiff_t>(kept),
                    collapses.end(), [](const moc::Cavity* a, const moc::Cavity* b) {
                      return a->pressure_after_collapse > b->pressure_after_collapse;
                    });
  collapses.resize(kept);
  std::sort(collapses.begin(), collapses.end(), [](const moc::Cavity* a, const moc::Cavity* b) {
    return *a->collapsed < *b->collapsed;
  });
  json.BeginArray("highest_collapses");
  for (const moc::Cavity* cavity : collapses) WriteCavity(json, "", *cavity);
  json.EndArray();
  json.EndObject();
}

}  // namespace

std::string RunRecordJson(const Options& options, const Answers& answers,
                          const pipesurge::Model& model, const study::RunFigures& figures,
                          const study::LineEnvelope& envelope, const MocRun* moc,
                          std::string_view version) {
  JsonWriter json;
  json.BeginObject();
  json.String("program", kProgramName);
  json.String("version", version);
  json.String("segment_folder", options.dir.empty() ? "." : options.dir);
  WriteParameters(json, answers, model);
  WriteSettings(json, options.settings, model.RunSetting[1], model.RunSetting[2],
                model.RunSetting[3]);
  WriteFigures(json, figures);
  WriteWarnings(json, figures);
  WriteSampledPlaces(json, envelope);
  WriteGrid(json, moc);
  WriteCavities(json, moc);
  WriteDevices(json, moc != nullptr && moc->devices ? &*moc->devices : nullptr);
  json.EndObject();
  return json.Text();
}

}  // namespace batch
