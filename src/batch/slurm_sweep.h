// A sweep on a Slurm cluster: the scenarios are the tasks of one array job (job_script.h), the
// sweep's folder on a file system that every node sees. The program submits the job, follows its
// tasks with squeue while the progress line shows done, running, pending and failed tasks, and
// makes SWEEP.csv of what the tasks left, the same rows in the same order as the local sweep.
#pragma once

#include <string>
#include <vector>

#include "batch/options.h"

namespace batch {

// Writes the job script and the sweep's record (its `arguments`, from the folder the sweep was
// started in) beside SWEEP.csv, submits the job and, without --no-wait, waits for its tasks,
// submits the tasks that Slurm lost again (--retry) and writes SWEEP.csv. Returns the exit status
// as RunSweep does; with --no-wait it prints the job id and returns 0. Throws console::Error
// with Slurm's own words when Slurm's commands are missing or sbatch refuses the job; then no
// job is left in the queue and no file of the sweep stays behind. Interrupted while waiting, it
// cancels the job (scancel), waits for it to leave the queue, and writes the rows of the tasks
// that were done.
int RunSlurmSweep(const Options& options, const std::string& program,
                  const std::vector<std::string>& arguments);

// The options of the sweep submitted into `folder`, read back from its record, the current
// folder changed to the one the sweep was started in (the record's paths are from there).
// Throws console::Error naming the file when there is no record or it cannot be read.
Options SubmittedSweep(const std::string& folder);

// SWEEP.csv of what the tasks of a submitted sweep (SubmittedSweep) left, under the folder's
// lock; scenarios without a result are marked as not run and named on standard error. Returns
// 0 when every scenario ran, 1 otherwise.
int GatherSweep(const Options& options);

}  // namespace batch
