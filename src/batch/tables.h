// The study tables beside REZULT.BAS and AUDAR.BAS: the same two tables as CSV, and the row of a
// run in SWEEP.csv.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "batch/envelope.h"
#include "batch/options.h"
#include "batch/study_settings.h"
#include "model/model.h"

namespace batch {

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
};
RunSummary Summarize(const Envelope& envelope, const pipesurge::Model& model);

// The columns of SWEEP.csv after the folder, the status, the parameters' columns (each
// parameter's csv_column, in the dialog's order) and a column for each study setting given or
// swept (its csv_column, in the settings' order): RunSummary in its order.
inline constexpr std::array<const char*, 9> kSweepResultColumns = {
    "p1_max_kPa", "p1_min_kPa",   "p2_max_kPa",   "p2_min_kPa",  "p3_max_kPa",
    "p3_min_kPa", "node_max_kPa", "node_min_kPa", "q1_final_l_s"};

// The header row of SWEEP.csv, with its line end.
std::string SweepHeader(const StudySettings& settings = {});

// One row of SWEEP.csv with its line end: the scenario's folder, "ok" or the failure message,
// the seven parameters in the dialog's units as the dialog reads the answers (empty where an
// answer is too large to read), the given study settings as typed, and the results (empty
// without a summary).
std::string SweepRow(std::string_view folder, std::string_view status, const Answers& answers,
                     const RunSummary* summary, const StudySettings& settings = {});

}  // namespace batch
