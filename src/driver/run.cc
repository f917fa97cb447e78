// The main sequence of a run.
#include "driver/run.h"

#include "console/error.h"
#include "console/fault_trap.h"
#include "driver/console_show.h"
#include "driver/parameter_dialog.h"
#include "filesys/folder_lock.h"
#include "results/result_files.h"
#include "solver/integrate_transient.h"

namespace driver {
namespace {

// The phases of the preparation as the message of an arithmetic fault names them.
constexpr char kLoadingActivity[] = "загрузка файлов отрезков";
constexpr char kDialogActivity[] = "диалог";
constexpr char kCoefficientsActivity[] = "вычисление коэффициентов отрезков";

constexpr double kEndTime = 10.1;     // s
constexpr double kTimeStep = 0.0001;  // s
constexpr int kSegmentFiles = 100;

void SetRunSettings(pipesurge::Model& m) {
  m.RunSetting[1] = kStartTime;
  m.RunSetting[2] = static_cast<float>(kEndTime);
  m.RunSetting[3] = static_cast<float>(kTimeStep);
  m.XRMAX = kSegmentFiles;
}

}  // namespace

void PrepareRun(pipesurge::Model& m, filesys::FileSource& files,
                const StoreParametersStep& store_parameters, RunShow* show) {
  if (show != nullptr) show->LoadingBegins();
  SetRunSettings(m);
  console::SetActivity(kLoadingActivity);
  LoadSegments(m, files, show);

  if (show != nullptr) show->DialogBegins();
  m.SegmentCount = m.XRMAX;
  console::SetActivity(kDialogActivity);
  store_parameters(m);
  CheckParameters(m);

  console::SetActivity(kCoefficientsActivity);
  DeriveSegmentCoefficients(m, show);
}

void PrepareParameters(pipesurge::Model& m, const StoreParametersStep& store_parameters) {
  SetRunSettings(m);
  console::SetActivity(kDialogActivity);
  store_parameters(m);
  CheckParameters(m);
}

int RunProgram(pipesurge::Model& m, filesys::FileSource& files, console::Console& console) {
  ConsoleShow show(console);
  PrepareRun(
      m, files, [&console](pipesurge::Model& model) { RunParameterDialog(model, console); }, &show);

  show.TransientBegins();
  console::SetActivity(kTransientActivity);
  ShownRunScreen run_screen(console, m.SegmentCount);
  solver::IntegrateTransient(m, m.ModelTime, m.SegmentCount, &run_screen);

  console::SetActivity(kResultsActivity);
  results::WriteResultFiles(m);

  // The results are in place: what fails from here on must not say the run failed.
  try {
    show.RunEnds(m);
  } catch (const console::Error& error) {
    throw console::FailureAfterCommit(error, filesys::ShownFolder(""));
  }
  console::SetActivity(nullptr);
  return 0;
}

}  // namespace driver
