// The run screen as an observer of the run.
#include "solver/run_screen.h"

namespace solver {

RunScreen::~RunScreen() { screen_.Settle(); }

void RunScreen::AfterEvaluation(const pipesurge::Model& m) {
  panel_ = PressurePanelValues::Of(m);
  panel_due_ = true;
  progress_last_ = false;
  screen_.Defer(this);
}

void RunScreen::AfterStep(const pipesurge::Model& m, float step_end_time) {
  progress_ = ProgressValues::Of(m, step_end_time, segment_count_);
  progress_due_ = true;
  progress_last_ = true;
  screen_.Defer(this);
}

void RunScreen::Draw(console::Screen& screen) {
  // The two parts share no cell; the order only decides where the cursor and the colours are
  // left, so the part drawn last is the one that was due last.
  if (progress_due_ && !progress_last_) ProgressScreen(progress_, screen);
  if (panel_due_) PressurePanel(panel_, screen);
  if (progress_due_ && progress_last_) ProgressScreen(progress_, screen);
  panel_due_ = false;
  progress_due_ = false;
}

}  // namespace solver
