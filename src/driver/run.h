// The main sequence of a run: start-up, loading, dialog, coefficients, simulation, output, end.
// Each phase runs once, in order; a failure in any phase ends the run with console::Error.
#pragma once

#include "console/console.h"
#include "console/file_source.h"
#include "model/model.h"

namespace driver {

// The phases of a run as the message of an arithmetic fault names them (console::SetActivity);
// a run without a console names its phases alike, so that both report a fault the same way.
inline constexpr char kLoadingActivity[] = "загрузка файлов отрезков";
inline constexpr char kDialogActivity[] = "диалог";
inline constexpr char kCoefficientsActivity[] = "вычисление коэффициентов отрезков";
inline constexpr char kTransientActivity[] = "расчёт переходного процесса";
inline constexpr char kResultsActivity[] = "запись файлов результатов";

// Start time 0 s, end time 10.1 s, step 0.0001 s; XRMAX = 100.
void SetRunSettings(pipesurge::Model& model);

// Runs the whole sequence on the model (which starts empty) and returns the exit status.
int RunProgram(pipesurge::Model& model, console::FileSource& files, console::Console& console);

}  // namespace driver
