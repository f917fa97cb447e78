// A run prepared without a console: the same run settings, segment files, parameters and
// coefficients as the dialog run, with no screen, no questions and no pauses. Studies and
// benchmarks start from here and call the solver themselves.
#pragma once

#include <array>
#include <string>

#include "driver/parameter_dialog.h"
#include "driver/run.h"
#include "filesys/file_source.h"
#include "model/model.h"

namespace driver {

// Leaves the model as the dialog run has it just before the solver starts. Fails with
// console::Error as that run would; names each phase for an arithmetic fault as that run does.
// A study changes the run settings (end time, step) in adjust, which is called after the
// parameters are stored and before the coefficients, which depend on the step, are derived.
void PrepareQuietRun(pipesurge::Model& model, filesys::FileSource& files,
                     const std::array<std::string, kParameterCount>& answers,
                     const StoreParametersStep& adjust = nullptr);

// The same without the segment files: the run settings and the parameters, checked, with
// `adjust` after them; no segment and no coefficient (driver::PrepareParameters).
void PrepareQuietParameters(pipesurge::Model& model,
                            const std::array<std::string, kParameterCount>& answers,
                            const StoreParametersStep& adjust = nullptr);

}  // namespace driver
