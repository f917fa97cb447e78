// One run without a console: the seven answers from a file and the options, the segment files
// from a folder, the solver followed by the envelope (and the progress on standard error), then
// the result files.
#pragma once

#include <string>
#include <vector>

#include "batch/options.h"
#include "batch/progress_bar.h"
#include "model/model.h"

namespace batch {

// The answers (at most seven) as the console program takes them from its input when that is
// this file: one per line, a CR before the line end dropped, UTF-8 turned into CP866, control
// bytes ignored, 255 characters at most; an empty line is an empty answer. Throws
// console::Error when the file is missing, is no regular file or cannot be read.
std::vector<std::string> ReadAnswersFile(const std::string& path);

// The answers file, if any, with the options' values over it. An answer that neither the file
// nor an option or a sweep gives ends the run as the dialog does when its input ends: the
// message names the file, the answers found and the question without an answer.
Answers CollectAnswers(const Options& options);

// Applies the study settings to a model prepared for the run (end time and step already set):
// the closure law (valve, which must outlive the run, gets the open coefficient of the valve
// fitting), the supply history, and for the lumped engine the check of the step against the
// line's bound and the steady start. Throws console::Error for a step above the bound or no
// steady flow.
void ApplyStudySettings(const Options& options, pipesurge::Model& model,
                        pipesurge::ValveLaw& valve);

// Writes REZULT.BAS, AUDAR.BAS, ENVELOPE.csv and RUN.json (and with --csv REZULT.csv and
// AUDAR.csv) into the output folder (an OutputFolder) as one commit, then prints the run's
// figures and warnings to standard output (with --summary its SWEEP.csv row instead, with
// --quiet nothing). Throws console::Error as the console program fails; then no result file is
// touched. A summary that cannot be printed is a console::FailureAfterCommit.
// An arithmetic fault ends the process, naming the phase and the model time.
void RunOnce(const Options& options, const Answers& answers, ProgressStyle progress_style);

// Writes a run's summary or its sweep row on standard output once its files are in place in
// `out`; an output that cannot take it is a failure after the commit, naming where the files are.
void ShowAfterCommit(const Options& options, const std::string& shown, const std::string& out);

}  // namespace batch
