// The run screen, drawn as the run goes: the pressure panel (rows 13 to 23) after every
// evaluation, the progress rows (1 to 12) after every step.
#pragma once

#include <cstdint>

#include "console/screen.h"
#include "model/model.h"
#include "solver/integrate_transient.h"

namespace solver {

class RunScreen : public RunObserver {
 public:
  // segment_count is the one the run is given: the progress rows show its last segment. The
  // screen must outlive the observer.
  RunScreen(console::Screen& screen, int16_t segment_count)
      : screen_(screen), segment_count_(segment_count) {}

  void AfterEvaluation(const pipesurge::Model& model) override;
  void AfterStep(const pipesurge::Model& model, float step_end_time) override;

 private:
  console::Screen& screen_;
  int16_t segment_count_;
};

}  // namespace solver
