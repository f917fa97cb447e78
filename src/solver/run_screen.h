// The run screen as the run goes: the pressure panel (rows 13 to 23) of every evaluation, the
// progress rows (1 to 12) of every step. A step only keeps its values; they are formatted when
// the screen is seen (a frame, a page of the transcript, the end of the run however it ends),
// which the screen knows to ask for (console::Screen::Defer).
#pragma once

#include <cstdint>

#include "console/screen.h"
#include "model/model.h"
#include "solver/integrate_transient.h"
#include "solver/pressure_panel.h"
#include "solver/progress_screen.h"

namespace solver {

class RunScreen : public RunObserver, private console::DeferredDrawing {
 public:
  // segment_count is the one the run is given: the progress rows show its last segment. The
  // screen must outlive the observer.
  RunScreen(console::Screen& screen, int16_t segment_count)
      : screen_(screen), segment_count_(segment_count) {}
  // What it still owes is drawn: the screen keeps the run's last values. (Its drawing places
  // every item and never scrolls, so no observer is told and nothing throws here.)
  ~RunScreen() override;
  RunScreen(const RunScreen&) = delete;
  RunScreen& operator=(const RunScreen&) = delete;

  void AfterEvaluation(const pipesurge::Model& model) override;
  void AfterStep(const pipesurge::Model& model, float step_end_time) override;

 private:
  void Draw(console::Screen& screen) override;

  console::Screen& screen_;
  int16_t segment_count_;
  PressurePanelValues panel_{};
  ProgressValues progress_{};
  bool panel_due_ = false;
  bool progress_due_ = false;
  bool progress_last_ = false;  // the progress rows were due after the panel
};

}  // namespace solver
