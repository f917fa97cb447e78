// Slurm's client commands as the sweep uses them: run with an argument vector in a process
// group of their own, their answers read back. squeue's lines are read here, the rest of Slurm's
// words are passed on to the user as Slurm wrote them.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/scenario_pool.h"

namespace batch {

// Runs the command (its name looked up in PATH) to its end and returns what it printed.
RunOutcome RunSlurmCommand(const std::vector<std::string>& arguments);

// A command that could not start or did not succeed, in one line: Slurm's own words (its
// messages, lines joined by "; "), or why it could not be started.
std::string SlurmFailure(const std::string& command, const RunOutcome& outcome);

// The job id of `sbatch --parsable`: "1234" or "1234;cluster"; nothing if it printed none.
std::optional<std::string> ParsableJobId(std::string_view output);

// squeue --noheader --array --format=%K|%T: each task index with its state. A line may stand for
// several tasks ("0-5%2", "3,7-9"); a line that is not of this form is passed over.
std::map<size_t, std::string> ParseQueueStates(std::string_view output);

// A state in which a task has ended and never runs again (COMPLETED, CANCELLED, TIMEOUT,
// NODE_FAIL …); a state not known here counts as not ended, so that the sweep waits.
bool FinalState(std::string_view state);

}  // namespace batch
