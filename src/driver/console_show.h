// What the console program shows of a run, drawn as the run goes: the echo line of each segment
// file, the coefficient lines with their pauses, the run screen, and the clears between the
// phases and the closing message. The phases themselves only compute (run.h).
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"
#include "driver/run.h"
#include "model/model.h"
#include "solver/run_screen.h"

namespace driver {

class ConsoleShow final : public RunShow {
 public:
  // The console must outlive the show.
  explicit ConsoleShow(console::Console& console) : console_(console) {}

  void LoadingBegins() override;
  void TitleRead(int segment, const std::string& title, int16_t title_number) override;
  void SegmentLoaded(int segment) override;
  void DialogBegins() override;
  // Each line stands 0.01 s; the last one 2 s more, before the screen is cleared for the run.
  void SegmentDerived(const pipesurge::Model& model, int segment) override;
  void AllDerived() override;

  void TransientBegins();
  // "PАСЧЕТ ЗАКОНЧЕН" and the final model time at row 12, column 3, on a cleared screen.
  void RunEnds(const pipesurge::Model& model);

 private:
  void ClearScreen();

  console::Console& console_;
};

// The run screen on the console: every evaluation and step keep their values, and the screen
// is drawn when the console shows it, at most about 30 times a second.
class ShownRunScreen final : public solver::RunScreen {
 public:
  ShownRunScreen(console::Console& console, int16_t segment_count)
      : RunScreen(console.screen(), segment_count), console_(console) {}
  void AfterStep(const pipesurge::Model& model, float step_end_time) override;

 private:
  console::Console& console_;
};

}  // namespace driver
