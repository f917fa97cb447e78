// A sweep: every combination of the swept values is a scenario, and each scenario is a run of
// this program itself in a child process, writing into its own subfolder. An arithmetic fault
// ends the whole process it happens in, so only a process of its own keeps a failing scenario
// to its row of SWEEP.csv while the others go on.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/options.h"

namespace batch {

struct Scenario {
  // The swept parameters' names and values in the order they were given: "close=5,p100=800".
  // The values passed the number check, so the name holds only letters, digits and . + - = ,
  std::string folder;
  std::vector<std::pair<int, std::string>> values;  // (SweepAxis::parameter, value text)
  std::vector<std::pair<std::string, std::string>> device_values;  // (column, value text)
};

// The study settings of a scenario: the sweep's own with the scenario's swept ones over them.
StudySettings ScenarioSettings(const Options& options, const Scenario& scenario);

// Every combination, the first axis changing slowest.
std::vector<Scenario> Scenarios(const std::vector<SweepAxis>& axes);

// The command line (without the program) of the run of one scenario: the options of the sweep
// that concern one run (SweepRunArguments, the same for every scenario), then the scenario's own
// (its values, its own output folder, and --summary).
std::vector<std::string> ScenarioArguments(const Options& options, const Scenario& scenario);
std::vector<std::string> SweepRunArguments(const Options& options);
std::vector<std::string> ScenarioOwnArguments(const Options& options, const Scenario& scenario);

// The status column of a run that did not end well: its message as it printed it (without the
// program's name), or how it ended when it printed none.
std::string FailureStatus(int wait_status, std::string_view error_output);

// The processors this process may run on.
int AvailableProcessors();

// Runs every scenario with `program` (this program's path), at most options.jobs (or as many as
// there are processors) at a time, and writes SWEEP.csv into the output folder (whose FolderLock
// the process holds). Returns the exit status: 0 when every scenario ran, 1 otherwise (after
// saying how many failed). Interrupted (Ctrl+C, SIGTERM, a hang-up, SIGQUIT), it ends the runs
// still going, writes the rows of those that were done and marks the rest as not run, says so,
// and returns 128 + the signal's number.
int RunSweep(const Options& options, const std::string& program);

// The fatal signals, while they are held (console::FatalSignalsHeld), read from a descriptor
// instead: a sweep that is told to stop still writes its rows.
class SignalReader {
 public:
  // Throws console::Error when the descriptor cannot be made.
  SignalReader();
  ~SignalReader();
  SignalReader(const SignalReader&) = delete;
  SignalReader& operator=(const SignalReader&) = delete;
  int fd() const { return fd_; }
  bool Pending() const;
  // The number of the signal that came (SIGTERM if none can be read).
  int Caught() const;

 private:
  int fd_ = -1;
};

}  // namespace batch
