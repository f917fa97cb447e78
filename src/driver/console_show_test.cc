// The run screen on the console: whatever the operator sees of it, a frame or a transcript page,
// is the screen drawn at every evaluation and step.
#include "driver/console_show.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/console_fakes.h"
#include "console/error.h"
#include "console/transcript.h"
#include "solver/pressure_panel.h"
#include "solver/progress_screen.h"
#include "solver/solver_fixture.h"

namespace driver {
namespace {

// A millisecond passes at each look at the clock: a frame every few steps.
class TickingClock final : public console::Clock {
 public:
  TimePoint Now() override { return now_ += std::chrono::milliseconds(1); }
  Duration Sleep(Duration) override { return Duration::zero(); }

 private:
  TimePoint now_{};
};

// Keeps each frame as the display was given it.
class FrameDisplay final : public console::Display {
 public:
  void Show(const console::Screen& screen) override { frames.push_back(screen); }
  void Bell() override {}
  void Finish(const console::Screen& screen) override { frames.push_back(screen); }
  std::vector<console::Screen> frames;
};

// The console program's run screen, and beside it the screen drawn at every evaluation and step;
// a throw at the given step stands for an error that ends the run there.
class Alongside final : public solver::RunObserver {
 public:
  Alongside(console::Console& console, int16_t segment_count, int error_step = -1)
      : shown_(console, segment_count), segment_count_(segment_count), error_step_(error_step) {}
  void AfterEvaluation(const pipesurge::Model& m) override {
    solver::PressurePanel(m, eager);
    shown_.AfterEvaluation(m);
  }
  void AfterStep(const pipesurge::Model& m, float step_end_time) override {
    solver::ProgressScreen(m, step_end_time, segment_count_, eager);
    shown_.AfterStep(m, step_end_time);
    if (after_step) after_step();
    if (++steps_ == error_step_) throw console::Error("stopped here");
  }
  console::Screen eager;
  std::function<void()> after_step;

 private:
  ShownRunScreen shown_;
  int16_t segment_count_;
  int error_step_;
  int steps_ = 0;
};

TEST(ShownRunScreenTest, EachFrameIsTheScreenOfTheStepItWasTakenAt) {
  solver::Pipeline p = solver::SurgingPipeline();
  console::ScriptedKeyboard keyboard;
  FrameDisplay display;
  TickingClock clock;
  console::Console console(keyboard, display, clock);
  Alongside run(console, p.m.SegmentCount);
  size_t compared = 0;
  run.after_step = [&] {
    for (; compared < display.frames.size(); ++compared) {
      SCOPED_TRACE("frame " + std::to_string(compared));
      EXPECT_EQ(console::ScreenDifference(display.frames[compared], run.eager), "");
    }
  };
  solver::IntegrateTransient(p.m, p.m.ModelTime, p.m.SegmentCount, &run);
  // 700 steps at two milliseconds or more each: a frame every sixteen steps or so.
  EXPECT_GT(compared, 20u);
  EXPECT_LT(compared, 100u);
  console.Finish();
  EXPECT_EQ(console::ScreenDifference(display.frames.back(), run.eager), "");
}

// Everything the transcript was sent, read back from its file.
std::string FileText(std::FILE* file) {
  std::string text;
  char block[4096];
  for (;;) {
    const ssize_t got = ::pread(fileno(file), block, sizeof block, static_cast<off_t>(text.size()));
    if (got <= 0) return text;
    text.append(block, static_cast<size_t>(got));
  }
}

TEST(ShownRunScreenTest, TheTranscriptCopiesTheRunScreenAsItStoodWhenTheRunEnded) {
  // The end of the run clears the screen for the closing message; an error leaves the screen
  // as it was for the display's end.
  for (const bool error : {false, true}) {
    SCOPED_TRACE(error ? "error" : "end");
    solver::Pipeline p = solver::SurgingPipeline();
    std::FILE* const lazy_file = std::tmpfile();
    std::FILE* const eager_file = std::tmpfile();
    ASSERT_NE(lazy_file, nullptr);
    ASSERT_NE(eager_file, nullptr);
    {
      console::ScriptedKeyboard keyboard;
      console::Transcript lazy_transcript(fileno(lazy_file)), eager_transcript(fileno(eager_file));
      TickingClock clock;
      console::Console console(keyboard, lazy_transcript, clock);
      console.screen().set_observer(&lazy_transcript);
      ConsoleShow show(console);
      Alongside run(console, p.m.SegmentCount, error ? 333 : -1);
      run.eager.set_observer(&eager_transcript);
      if (error) {
        EXPECT_THROW(solver::IntegrateTransient(p.m, p.m.ModelTime, p.m.SegmentCount, &run),
                     console::Error);
        console.Finish();  // as the program does before it reports the error
        eager_transcript.Finish(run.eager);
      } else {
        solver::IntegrateTransient(p.m, p.m.ModelTime, p.m.SegmentCount, &run);
        show.RunEnds(p.m);
        run.eager.Clear();
      }
    }
    const std::string lazy = FileText(lazy_file);
    EXPECT_NE(lazy.find(" T(c)= "), std::string::npos);
    EXPECT_EQ(lazy.substr(0, lazy.find('\f')), FileText(eager_file));
    std::fclose(lazy_file);
    std::fclose(eager_file);
  }
}

}  // namespace
}  // namespace driver
