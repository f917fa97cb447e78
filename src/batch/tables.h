// The study tables beside REZULT.BAS and AUDAR.BAS: the same two tables as CSV, and the row of a
// run in SWEEP.csv.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "batch/options.h"
#include "batch/study_settings.h"
#include "model/model.h"
#include "study/envelope.h"
#include "study/line_envelope.h"
#include "study/run_figures.h"

namespace batch {

// ENVELOPE.csv: the header, then one row per node 1..node_count, in kPa, s and l/s, then where
// the node lies (chainage and elevation, m) and its highest and lowest head (m).
std::string EnvelopeCsv(const study::LineEnvelope& envelope);
// The lumped engine's, over its segments' outlets.
std::string EnvelopeCsv(const study::Envelope& envelope, const pipesurge::Model& model);

// REZULT.csv: segment, Q_l_s, P_in_kPa, P_out_kPa; one row per segment.
std::string RezultCsv(const pipesurge::Model& model);

// AUDAR.csv: sample, t_s, Q1_l_s, Q2_l_s, Q3_l_s, P1_kPa, P2_kPa, P3_kPa; one row per sample.
std::string AudarCsv(const pipesurge::Model& model);

// What SWEEP.csv keeps of a run, in SI units: the extremes over every step at the three points
// that AUDAR.BAS samples (the outlets of the first and the middle segment, the inlet of the last
// one: the valve's), at any node, and the final flow of the first segment.
struct RunSummary {
  float p1_max = 0, p1_min = 0;
  float p2_max = 0, p2_min = 0;
  float p3_max = 0, p3_min = 0;
  float node_max = 0, node_min = 0;
  float q1_final = 0;
  // The warnings of the run's figures.
  int warnings = 0;
  int floor_nodes = 0;
  bool node1_below_floor = false;
  bool valve_open_at_end = false;
  int rating_nodes_above = 0;
  std::optional<double> rating_margin;  // Pa, with a rating
};
RunSummary Summarize(const study::LineEnvelope& envelope, float q1_final,
                     const study::RunFigures& figures);
// The lumped engine's, with the final flow of its first segment.
RunSummary Summarize(const study::Envelope& envelope, const pipesurge::Model& model,
                     const study::RunFigures& figures);

// The columns of SWEEP.csv after the folder, the status, the parameters' columns (each
// parameter's csv_column, in the dialog's order) and a column for each study setting given or
// swept (its csv_column, in the settings' order), then a column for each device's column given
// or swept (its name, vessel1.gas_volume_m3, in the order given): RunSummary in its order.
inline constexpr std::array<const char*, 9> kSweepResultColumns = {
    "p1_max_kPa", "p1_min_kPa",   "p2_max_kPa",   "p2_min_kPa",  "p3_max_kPa",
    "p3_min_kPa", "node_max_kPa", "node_min_kPa", "q1_final_l_s"};

// Then the warnings of RunSummary in its order: counts, 0 or 1, and the rating margin (empty
// without a rating).
inline constexpr std::array<const char*, 6> kSweepWarningColumns = {
    "warnings",          "floor_nodes",        "node1_below_floor",
    "valve_open_at_end", "rating_nodes_above", "rating_margin_kPa"};

// The header row of SWEEP.csv, with its line end.
std::string SweepHeader(const StudySettings& settings = {});

// One row of SWEEP.csv with its line end: the scenario's folder, "ok" or the failure message,
// the seven parameters in the dialog's units as the dialog reads the answers (empty where an
// answer is too large to read), the given study settings as typed, and the results (empty
// without a summary).
std::string SweepRow(std::string_view folder, std::string_view status, const Answers& answers,
                     const RunSummary* summary, const StudySettings& settings = {});

}  // namespace batch
