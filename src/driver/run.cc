// The main sequence of a run.
#include "driver/run.h"

#include "console/error.h"
#include "console/fault_trap.h"
#include "console/folder_lock.h"
#include "driver/parameter_dialog.h"
#include "driver/segment_coefficients.h"
#include "driver/segment_loader.h"
#include "results/result_files.h"
#include "solver/integrate_transient.h"
#include "textio/console_output.h"
#include "textio/cp866_text.h"
#include "textio/free_form.h"

namespace driver {

using textio::operator""_cp866;

namespace {

void ClearScreen(console::Screen& screen) {
  screen.Clear();
  screen.SetColour(7, 0);
}

// The run screen is drawn at every step; the console decides how often the operator sees it.
class ShowEachStep final : public solver::StepWatcher {
 public:
  explicit ShowEachStep(console::Console& console) : console_(console) {}
  void AfterStep(const pipesurge::Model&, float) override { console_.Refresh(); }

 private:
  console::Console& console_;
};

}  // namespace

void SetRunSettings(pipesurge::Model& m) {
  m.RunSetting[1] = 0;                           // start time, s
  m.RunSetting[2] = static_cast<float>(10.1);    // end time, s
  m.RunSetting[3] = static_cast<float>(0.0001);  // time step, s
  m.XRMAX = 100;
}

int RunProgram(pipesurge::Model& m, console::FileSource& files, console::Console& console) {
  console::Screen& screen = console.screen();

  ClearScreen(screen);
  SetRunSettings(m);

  console::SetActivity(kLoadingActivity);
  if (LoadSegments(m, files, console) == LoadOutcome::kNoFileName) return 0;

  ClearScreen(screen);
  m.SegmentCount = m.XRMAX;
  console::SetActivity(kDialogActivity);
  RunParameterDialog(m, console);
  CheckParameters(m);

  console::SetActivity(kCoefficientsActivity);
  DeriveSegmentCoefficients(m, console);

  ClearScreen(screen);
  console::SetActivity(kTransientActivity);
  ShowEachStep show(console);
  solver::IntegrateTransient(m, m.ModelTime, m.SegmentCount, {&screen, &show});

  console::SetActivity(kResultsActivity);
  results::WriteResultFiles(m);

  try {
    ClearScreen(screen);
    screen.Locate(12, 3);
    screen.SetColour(7, 0);
    textio::PrintItem(screen, "PАСЧЕТ ЗАКОНЧЕН"_cp866);
    textio::PrintItem(screen, textio::FormatFree(m.ModelTime));
    screen.LineEnd();
  } catch (const console::Error& error) {
    throw console::FailureAfterCommit(error, console::ShownFolder(""));
  }
  console::SetActivity(nullptr);
  return 0;
}

}  // namespace driver
