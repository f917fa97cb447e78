// RUN.json, the record a batch run leaves in its output folder with its tables: which program
// made it, from which segment folder, with which parameters (in the dialog's units and in SI)
// and settings, and what the run's figures and warnings were. A later reader (the plot tool, a
// report, the engineer a year on) finds there what made the folder.
#pragma once

#include <string>
#include <string_view>

#include "batch/moc_run.h"
#include "batch/options.h"
#include "model/model.h"
#include "study/line_envelope.h"
#include "study/run_figures.h"
#include "textio/json.h"

namespace batch {

// The whole of RUN.json, with its line end. Its "settings" object holds every study setting of
// the settings table (batch/study_settings.h), given or not, under its SWEEP.csv column's name:
// a new setting there is recorded here with no change.
// "sampled_at" names the nodes of ENVELOPE.csv at which AUDAR.BAS's three points are taken;
// "grid" is the characteristics engine's (null for the lumped engine): its step, its sections
// and each pipe's reaches and wave speed with its adjustment; "cavities" the vapour cavities of a
// moc run with --cavitation dvcm (null otherwise): their count, the largest and the 100 collapses
// with the highest pressure after them, in the order of time; "devices" those of --devices (null
// without): each one's name, kind, place, columns and extremes (batch/device_series.h).
// The "settings" object: what the run used, the end time and the step as the engine kept them,
// the other numbers as given or by default, a table's file, the words.
// A pipe of a characteristics run's grid in RUN.json's grid.pipes: its length, its reaches and
// its wave speed before and after the grid's adjustment.
void WriteGridPipe(textio::JsonWriter& json, double length, const moc::PipeGrid& pipe);

void WriteSettings(textio::JsonWriter& json, const StudySettings& settings, float start, float end,
                   float step);

std::string RunRecordJson(const Options& options, const Answers& answers,
                          const pipesurge::Model& model, const study::RunFigures& figures,
                          const study::LineEnvelope& envelope, const MocRun* moc,
                          std::string_view version);

}  // namespace batch
