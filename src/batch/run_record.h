// RUN.json, the record a batch run leaves in its output folder with its tables: which program
// made it, from which segment folder, with which parameters (in the dialog's units and in SI)
// and settings, and what the run's figures and warnings were. A later reader (the plot tool, a
// report, the engineer a year on) finds there what made the folder.
#pragma once

#include <string>
#include <string_view>

#include "batch/options.h"
#include "model/model.h"
#include "study/run_figures.h"

namespace batch {

// The settings of a study beyond the seven parameters: RUN.json's "settings" object is written
// from this struct alone (WriteSettings in run_record.cc), so a new setting is one member here
// and one line there.
struct StudySettings {
  float start_time = 0;  // s, RunSetting(1)
  float end_time = 0;    // s, RunSetting(2)
  float step = 0;        // s, RunSetting(3)
};

StudySettings SettingsOf(const pipesurge::Model& model);

// The whole of RUN.json, with its line end.
std::string RunRecordJson(const Options& options, const Answers& answers,
                          const pipesurge::Model& model, const StudySettings& settings,
                          const study::RunFigures& figures, std::string_view version);

}  // namespace batch
