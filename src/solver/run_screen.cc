// The run screen as an observer of the run.
#include "solver/run_screen.h"

#include "solver/pressure_panel.h"
#include "solver/progress_screen.h"

namespace solver {

void RunScreen::AfterEvaluation(const pipesurge::Model& m) { PressurePanel(m, screen_); }

void RunScreen::AfterStep(const pipesurge::Model& m, float step_end_time) {
  ProgressScreen(m, step_end_time, segment_count_, screen_);
}

}  // namespace solver
