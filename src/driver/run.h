// The main sequence of a run: start-up, loading, dialog, coefficients, simulation, output, end.
// Each phase runs once, in order; a failure in any phase ends the run with console::Error. The
// console program and the quiet runs go through the same phases up to the simulation; only the
// console program shows them.
#pragma once

#include <functional>

#include "console/console.h"
#include "driver/segment_coefficients.h"
#include "driver/segment_loader.h"
#include "filesys/file_source.h"
#include "model/model.h"

namespace driver {

// The phases after the preparation as the message of an arithmetic fault names them
// (console::SetActivity), for the runs that compute them themselves: a study names them as the
// console program does, so that both report a fault the same way.
inline constexpr char kTransientActivity[] = "расчёт переходного процесса";
inline constexpr char kResultsActivity[] = "запись файлов результатов";

// Every run starts at this model time (s); a study changes only its end time and its step.
inline constexpr float kStartTime = 0;

// What the console program shows while a run is prepared: told when a phase begins, of each
// segment file as it is read and of each segment's coefficients.
class RunShow : public LoadObserver, public CoefficientObserver {
 public:
  virtual void LoadingBegins() = 0;
  virtual void DialogBegins() = 0;
};

// The parameters of a run, asked in the dialog or given as answers.
using StoreParametersStep = std::function<void(pipesurge::Model&)>;

// The phases up to the simulation, on a model that starts empty: the run settings (start time
// 0 s, end time 10.1 s, step 0.0001 s, XRMAX = 100), the segment files, the parameters (then
// checked) and the coefficients. A quiet run has no show.
void PrepareRun(pipesurge::Model& model, filesys::FileSource& files,
                const StoreParametersStep& store_parameters, RunShow* show);

// The run settings and the parameters alone (then checked), for a study whose line is not the
// segment files' and whose engine needs no segment coefficients: the segment tables are the
// caller's to fill.
void PrepareParameters(pipesurge::Model& model, const StoreParametersStep& store_parameters);

// Runs the whole sequence on the model (which starts empty), shown on the console, and returns
// the exit status.
int RunProgram(pipesurge::Model& model, filesys::FileSource& files, console::Console& console);

}  // namespace driver
