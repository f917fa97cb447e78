// The rows of a sweep and its end.
#include "batch/sweep_rows.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstring>

#include "batch/network_sweep_table.h"
#include "batch/progress_bar.h"
#include "batch/single_run.h"
#include "batch/tables.h"
#include "batch/usage_error.h"
#include "console/cp866.h"
#include "console/error.h"
#include "console/message_catalog.h"
#include "filesys/command_line_files.h"
#include "filesys/file_commit.h"
#include "filesys/folder_lock.h"
#include "filesys/paths.h"
#include "textio/csv.h"

namespace batch {

void PrintSweepLine(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", kProgramName, console::PrintableText(text).c_str());
  std::fflush(stderr);
}

namespace {

// Every scenario's run reads the answers file again, so a stream would give them only once.
Answers SweepAnswers(const Options& options) {
  if (options.answers_file && filesys::IsStream(*options.answers_file)) {
    throw console::Error(console::LocalizedFormat(
        "%s: a sweep's scenarios each read the answers file, and a stream (standard input, a "
        "pipe, a device) gives its answers only once: save them in a file",
        console::PrintableText(*options.answers_file).c_str()));
  }
  return CollectAnswers(options);
}

}  // namespace

SweepRows::SweepRows(const Options& options)
    : options_(options),
      answers_(SweepAnswers(options)),
      scenarios_(Scenarios(options.sweep)),
      rows_(scenarios_.size()) {
  // A scenario's folder that is a link (a folder received from elsewhere) would take its run's
  // files, and a later report, out of the sweep's folder: refused before anything runs.
  for (const Scenario& scenario : scenarios_) {
    filesys::RequireRealFolder(filesys::JoinPath(options.out_folder(), scenario.folder));
  }
}

std::string SweepRows::RowWithoutResults(size_t k, const std::string& status) const {
  const Scenario& scenario = scenarios_[k];
  Answers scenario_answers = answers_;
  for (const auto& [parameter, value] : scenario.values) {
    if (parameter < driver::kParameterCount) scenario_answers[parameter] = value;
  }
  const StudySettings settings = ScenarioSettings(options_, scenario);
  if (options_.network.file) {
    constexpr int kModulus = static_cast<int>(driver::Parameter::kElasticModulus);
    return NetworkSweepRow(scenario.folder, status, scenario_answers[kModulus], settings,
                           ScenarioEventFields(scenario), nullptr);
  }
  return SweepRow(scenario.folder, status, scenario_answers, nullptr, settings);
}

void SweepRows::Finished(size_t k, const RunOutcome& outcome, ProgressDisplay* display) {
  const Scenario& scenario = scenarios_[k];
  const std::string& output = outcome.output;
  const bool ok = Succeeded(outcome);
  const bool one_row = !output.empty() && output.find('\n') == output.size() - 1 &&
                       output.starts_with(textio::CsvCell(scenario.folder) + ",ok,");
  if (ok && one_row) {
    ++done_;
    rows_[k] = output;
    return;
  }
  Failed(k,
         outcome.start_error != 0 ? console::LocalizedFormat("cannot start the run: %s",
                                                             std::strerror(outcome.start_error))
         : ok                     ? console::Localized("the run did not print its summary line")
                                  : FailureStatus(outcome.wait_status, outcome.error_output),
         display);
}

void SweepRows::Failed(size_t k, const std::string& status, ProgressDisplay* display) {
  ++done_;
  ++failures_;
  rows_[k] = RowWithoutResults(k, status);
  if (display) display->Clear();
  PrintSweepLine(scenarios_[k].folder + ": " + status);
}

void SweepRows::MarkNotRun() {
  for (size_t k = 0; k < rows_.size(); ++k) {
    if (!rows_[k]) rows_[k] = RowWithoutResults(k, kNotRun);
  }
}

int SweepRows::Commit(int stopped_by) {
  const std::string& out = options_.out_folder();
  const std::string table_name = filesys::JoinPath(out, kSweepTableName);
  filesys::FileCommit commit(out);
  filesys::ReplacementFile& table = commit.Add(kSweepTableName);
  const Scenario& first = scenarios_.front();
  table.Write(options_.network.file ? NetworkSweepHeader(ScenarioSettings(options_, first),
                                                         ScenarioEventFields(first))
                                    : SweepHeader(ScenarioSettings(options_, first)));
  for (const std::optional<std::string>& row : rows_) table.Write(*row);
  commit.Apply();
  if (stopped_by != 0) {
    PrintSweepLine(console::LocalizedFormat(
        "sweep interrupted: %zu of %zu scenarios done, the others are marked «%s» in %s", done_,
        scenarios_.size(), kNotRun, table_name.c_str()));
    return 128 + stopped_by;
  }
  if (failures_ == 0) {
    // A gathered sweep may still miss rows; its caller names them instead.
    if (done_ == scenarios_.size() && !options_.quiet && !options_.summary) {
      std::printf(console::LocalizedFormatString("%zu of %zu done: %s\n"), done_, scenarios_.size(),
                  console::PrintableText(table_name).c_str());
    }
    return 0;
  }
  PrintSweepLine(console::LocalizedFormat("scenarios that failed: %zu of %zu (their rows in %s)",
                                          failures_, scenarios_.size(), table_name.c_str()));
  return 1;
}

}  // namespace batch
