// The rows of SWEEP.csv as a sweep's scenarios end, however they are run (child processes here,
// tasks of a cluster's job), and the end of a sweep: the table committed in grid order and what
// the sweep says about its failures.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "batch/options.h"
#include "batch/scenario_pool.h"
#include "batch/sweep.h"

namespace batch {

class ProgressDisplay;

// The status column of a scenario that never ran. Like the rest of SWEEP.csv it is the same in
// every language.
inline constexpr char kNotRun[] = "не выполнен";

// The sweep's table, in its output folder.
inline constexpr char kSweepTableName[] = "SWEEP.csv";

class SweepRows {
 public:
  // Reads the answers (CollectAnswers) once for the rows of scenarios without results.
  explicit SweepRows(const Options& options);

  const std::vector<Scenario>& scenarios() const { return scenarios_; }
  size_t done() const { return done_; }
  size_t failures() const { return failures_; }
  bool has_row(size_t k) const { return rows_[k].has_value(); }

  // A run of scenario k ended: a run that went well printed its row, any other end becomes a row
  // made from its message, which is said on standard error (after blanking a progress line).
  void Finished(size_t k, const RunOutcome& outcome, ProgressDisplay* display = nullptr);
  // Scenario k has no result: its row holds the status, the sweep counts it as failed.
  void Failed(size_t k, const std::string& status, ProgressDisplay* display = nullptr);
  // Every scenario still without a row is marked as not run.
  void MarkNotRun();

  // Writes SWEEP.csv into the sweep's folder as one commit, every row in grid order (each must
  // have one), then says how the sweep ended (on standard error, or the one line of a sweep whose
  // every scenario is done on standard output, unless quiet) and returns its exit status:
  // 128 + stopped_by after a signal, 1 with failed scenarios, else 0.
  int Commit(int stopped_by);

 private:
  std::string RowWithoutResults(size_t k, const std::string& status) const;

  const Options& options_;
  Answers answers_;
  std::vector<Scenario> scenarios_;
  std::vector<std::optional<std::string>> rows_;
  size_t done_ = 0;
  size_t failures_ = 0;
};

// "pipesurge-batch: text" on standard error.
void PrintSweepLine(const std::string& text);

}  // namespace batch
