// The study tables.
#include "batch/tables.h"

#include <algorithm>
#include <cmath>

#include "driver/parameter_table.h"
#include "textio/csv.h"
#include "textio/number_store.h"
#include "textio/number_syntax.h"

namespace batch {
namespace {

using textio::CsvConverted;
using textio::CsvFloat;

std::string Kpa(float pa) { return CsvConverted(double{pa} / 1000); }
std::string Lps(float m3s) { return CsvConverted(double{m3s} * 1000); }

}  // namespace

std::string EnvelopeCsv(const study::LineEnvelope& envelope) {
  std::string csv =
      "node,p_max_kPa,t_p_max_s,p_min_kPa,t_p_min_s,q_max_l_s,q_min_l_s,"
      "chainage_m,elevation_m,head_max_m,head_min_m\n";
  for (int i = 1; i <= envelope.node_count(); ++i) {
    const study::NodeExtremes& e = envelope.node(i);
    const float z = envelope.elevations[static_cast<size_t>(i) - 1];
    csv += std::to_string(i);
    for (const std::string& field :
         {Kpa(e.p_max), CsvFloat(e.t_p_max), Kpa(e.p_min), CsvFloat(e.t_p_min), Lps(e.q_max),
          Lps(e.q_min), CsvConverted(envelope.chainages[static_cast<size_t>(i) - 1]), CsvFloat(z),
          CsvConverted(envelope.Head(i, e.p_max)), CsvConverted(envelope.Head(i, e.p_min))}) {
      csv += ',';
      csv += field;
    }
    csv += '\n';
  }
  return csv;
}

std::string EnvelopeCsv(const study::Envelope& envelope, const pipesurge::Model& m) {
  return EnvelopeCsv(study::LumpedLineEnvelope(m, envelope));
}

std::string RezultCsv(const pipesurge::Model& m) {
  std::string csv = "segment,Q_l_s,P_in_kPa,P_out_kPa\n";
  for (int i = 1; i <= m.SegmentCount; ++i) {
    csv += std::to_string(i) + ',' + Lps(m.SegmentFlow[i]) + ',' + Kpa(m.InletPressure[i]) + ',' +
           Kpa(m.OutletPressure[i]) + '\n';
  }
  return csv;
}

std::string AudarCsv(const pipesurge::Model& m) {
  std::string csv = "sample,t_s,Q1_l_s,Q2_l_s,Q3_l_s,P1_kPa,P2_kPa,P3_kPa\n";
  for (int r = 1; r <= m.SampleCount; ++r) {
    csv += std::to_string(r) + ',' + CsvFloat(m.SampleTime[r]) + ',' + Lps(m.SampleQ1[r]) + ',' +
           Lps(m.SampleQ2[r]) + ',' + Lps(m.SampleQ3[r]) + ',' + Kpa(m.SampleP1[r]) + ',' +
           Kpa(m.SampleP2[r]) + ',' + Kpa(m.SampleP3[r]) + '\n';
  }
  return csv;
}

RunSummary Summarize(const study::LineEnvelope& envelope, float q1_final,
                     const study::RunFigures& figures) {
  const int n = envelope.node_count();
  RunSummary s;
  s.p1_max = envelope.node(envelope.first_point).p_max;
  s.p1_min = envelope.node(envelope.first_point).p_min;
  s.p2_max = envelope.node(envelope.middle_point).p_max;
  s.p2_min = envelope.node(envelope.middle_point).p_min;
  s.p3_max = envelope.node(envelope.valve_point).p_max;
  s.p3_min = envelope.node(envelope.valve_point).p_min;
  s.node_max = envelope.node(1).p_max;
  s.node_min = envelope.node(1).p_min;
  for (int i = 2; i <= n; ++i) {
    s.node_max = std::max(s.node_max, envelope.node(i).p_max);
    s.node_min = std::min(s.node_min, envelope.node(i).p_min);
  }
  s.q1_final = q1_final;
  s.warnings = figures.WarningCount();
  s.floor_nodes = static_cast<int>(figures.floor.nodes.size());
  s.node1_below_floor = figures.node1_below_floor.has_value();
  s.valve_open_at_end = figures.valve_open_at_end;
  if (figures.rating) {
    s.rating_nodes_above = static_cast<int>(figures.rating->nodes_above.size());
    s.rating_margin = figures.rating->margin;
  }
  return s;
}

RunSummary Summarize(const study::Envelope& envelope, const pipesurge::Model& m,
                     const study::RunFigures& figures) {
  return Summarize(study::LumpedLineEnvelope(m, envelope), m.SegmentFlow[1], figures);
}

std::string SweepHeader(const StudySettings& settings) {
  std::string header = "folder,status";
  for (const driver::ParameterRow& parameter : driver::kParameters) {
    header += std::string(",") + parameter.csv_column;
  }
  for (int k = 0; k < kSettingCount; ++k) {
    if (settings.given[k]) header += std::string(",") + kSettings[k].csv_column;
  }
  for (const auto& value : settings.device_values) header += ',' + textio::CsvCell(value.first);
  for (const char* column : kSweepResultColumns) header += std::string(",") + column;
  for (const char* column : kSweepWarningColumns) header += std::string(",") + column;
  return header + '\n';
}

std::string SweepRow(std::string_view folder, std::string_view status, const Answers& answers,
                     const RunSummary* summary, const StudySettings& settings) {
  std::string row = textio::CsvCell(folder) + ',' + textio::CsvCell(status);
  for (const std::string& answer : answers) {
    row += ',';
    if (const std::optional<float> value = textio::StoreReal(textio::ParseAnswer(answer))) {
      row += CsvFloat(*value);
    }
  }
  for (const std::optional<std::string>& value : settings.given) {
    if (value) row += ',' + textio::CsvCell(*value);
  }
  for (const auto& value : settings.device_values) row += ',' + textio::CsvCell(value.second);
  if (summary != nullptr) {
    const std::array<std::string, kSweepResultColumns.size()> results = {
        Kpa(summary->p1_max),   Kpa(summary->p1_min),   Kpa(summary->p2_max),
        Kpa(summary->p2_min),   Kpa(summary->p3_max),   Kpa(summary->p3_min),
        Kpa(summary->node_max), Kpa(summary->node_min), Lps(summary->q1_final)};
    for (const std::string& result : results) row += ',' + result;
    const std::array<std::string, kSweepWarningColumns.size()> warnings = {
        std::to_string(summary->warnings),
        std::to_string(summary->floor_nodes),
        std::to_string(int{summary->node1_below_floor}),
        std::to_string(int{summary->valve_open_at_end}),
        std::to_string(summary->rating_nodes_above),
        summary->rating_margin ? CsvConverted(*summary->rating_margin / 1000) : ""};
    for (const std::string& warning : warnings) row += ',' + warning;
  } else {
    row += std::string(kSweepResultColumns.size() + kSweepWarningColumns.size(), ',');
  }
  return row + '\n';
}

}  // namespace batch
