// The cost of a whole run of the example pipeline: shown on a console whose frames go to a
// terminal presenter writing to /dev/null (what the console program pays), with the run screen
// formatted at every evaluation and step as well (what it paid when every step was drawn),
// headless (what a study pays), and one evaluation on its own; and the floor of the headless run,
// its divisions and square roots alone (floor_operations.h). The friction losses run on the
// kernel that PIPESURGE_LANES or the processor chooses; the floor follows the same choice.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "console/clock.h"
#include "console/console.h"
#include "console/piped_keyboard.h"
#include "console/terminal_presenter.h"
#include "driver/console_show.h"
#include "driver/quiet_run.h"
#include "filesys/file_source.h"
#include "floor_operations.h"
#include "model/model.h"
#include "solver/friction_losses.h"
#include "solver/integrate_transient.h"
#include "solver/right_hand_sides.h"
#include "solver/run_screen.h"

namespace {

// The example pipeline with its answers, ready for the solver.
std::unique_ptr<pipesurge::Model> ExampleModel() {
  const std::string folder = PIPESURGE_EXAMPLE_DIR;
  std::array<std::string, driver::kParameterCount> answers;
  std::ifstream answer_file(folder + "/answers.txt");
  for (std::string& answer : answers) std::getline(answer_file, answer);

  filesys::FolderFiles files(folder);

  auto model = std::make_unique<pipesurge::Model>();
  driver::PrepareQuietRun(*model, files, answers);
  return model;
}

// The console program's run screen; `every_step` also has the screen settled at every
// evaluation and step, so that all of them are formatted.
class ConsoleRun final : public solver::RunObserver {
 public:
  ConsoleRun(console::Console& console, int16_t segment_count, bool every_step)
      : console_(console), shown_(console, segment_count), every_step_(every_step) {}
  void AfterEvaluation(const pipesurge::Model& m) override {
    shown_.AfterEvaluation(m);
    if (every_step_) console_.screen().Settle();
  }
  void AfterStep(const pipesurge::Model& m, float step_end_time) override {
    shown_.AfterStep(m, step_end_time);
    if (every_step_) console_.screen().Settle();
  }

 private:
  console::Console& console_;
  driver::ShownRunScreen shown_;
  bool every_step_;
};

void WholeRun(benchmark::State& state, bool shown, bool every_step) {
  const std::unique_ptr<pipesurge::Model> prepared = ExampleModel();
  auto model = std::make_unique<pipesurge::Model>();
  const int null_fd = ::open("/dev/null", O_WRONLY);
  console::PipedKeyboard keyboard{std::string()};  // never read
  console::TerminalPresenter presenter(null_fd);
  console::SystemClock clock;
  console::Console console(keyboard, presenter, clock);
  ConsoleRun run(console, prepared->SegmentCount, every_step);
  for (auto _ : state) {
    *model = *prepared;
    solver::IntegrateTransient(*model, model->ModelTime, model->SegmentCount,
                               shown ? &run : nullptr);
    benchmark::DoNotOptimize(model->SegmentFlow.data());
  }
  ::close(null_fd);
}

void BM_WholeRunShown(benchmark::State& state) { WholeRun(state, true, false); }
void BM_WholeRunDrawnEveryStep(benchmark::State& state) { WholeRun(state, true, true); }
void BM_WholeRunHeadless(benchmark::State& state) { WholeRun(state, false, false); }

// A study's run of the same length: a stroke of 2 s instead of the instant closure and the
// rise law given as a supply table.
void BM_WholeRunStudy(benchmark::State& state) {
  const std::unique_ptr<pipesurge::Model> prepared = ExampleModel();
  pipesurge::ValveLaw valve;
  valve.start = prepared->ValveClosingTime;
  valve.stroke = 2;
  const int n = prepared->SegmentCount;
  valve.open_loss = prepared->FittingLossCoefficient[n][prepared->FittingCount[n]];
  valve.FindShutTime();
  pipesurge::TimeTable supply;
  supply.time = {0, prepared->PressureRiseTime};
  supply.value = {0, prepared->P100};
  auto model = std::make_unique<pipesurge::Model>();
  for (auto _ : state) {
    *model = *prepared;
    model->Valve = &valve;
    model->SupplyHistory = &supply;
    solver::IntegrateTransient(*model, model->ModelTime, model->SegmentCount);
    benchmark::DoNotOptimize(model->SegmentFlow.data());
  }
}

// FrictionLosses and RightHandSides, or one of them, over the 100 segments at a moment of the
// run with flow.
enum EvaluationPart { kFrictionLosses = 1, kRightHandSides = 2, kBoth = 3 };

void Evaluations(benchmark::State& state, EvaluationPart part) {
  const std::unique_ptr<pipesurge::Model> model = ExampleModel();
  model->RunSetting[2] = 5;
  solver::IntegrateTransient(*model, model->ModelTime, model->SegmentCount);
  const auto tables = solver::PrepareFrictionTables(*model, model->SegmentCount);
  solver::FrictionWork work;
  for (int i = 1; i <= model->SegmentCount; ++i) model->StageFlow[i] = model->SegmentFlow[i];
  const pipesurge::Model at_five_seconds = *model;
  const float stage_time = model->ModelTime;
  int64_t evaluations = 0;
  for (auto _ : state) {
    if (part & kFrictionLosses) solver::FrictionLosses(*model, *tables, work, stage_time);
    if (part & kRightHandSides) solver::RightHandSides(*model, stage_time, tables->lanes);
    benchmark::DoNotOptimize(model->FlowDerivative.data());
    benchmark::DoNotOptimize(model->SegmentResistance.data());
    // Each call moves the node pressures on; start again now and then so that they stay those
    // of a running pipeline.
    if (++evaluations % 1024 == 0) {
      state.PauseTiming();
      *model = at_five_seconds;
      state.ResumeTiming();
    }
  }
}

void BM_OneEvaluation(benchmark::State& state) { Evaluations(state, kBoth); }
void BM_FrictionLosses(benchmark::State& state) { Evaluations(state, kFrictionLosses); }
void BM_RightHandSides(benchmark::State& state) { Evaluations(state, kRightHandSides); }

// Counts the evaluations of a run.
class EvaluationCounter : public solver::RunObserver {
 public:
  void AfterEvaluation(const pipesurge::Model&) override { ++evaluations; }
  int64_t evaluations = 0;
};

// The example's run and the counts of its divisions and roots, for the kernel that it runs.
struct ExampleFloor {
  std::unique_ptr<pipesurge::Model> prepared = ExampleModel();
  solver::Lanes lanes = solver::Lanes::kScalar;
  bench::FloorCounts counts;
};

ExampleFloor FloorOfExample() {
  ExampleFloor floor;
  auto model = std::make_unique<pipesurge::Model>(*floor.prepared);
  EvaluationCounter counter;
  solver::IntegrateTransient(*model, model->ModelTime, model->SegmentCount, &counter);
  const auto tables = solver::PrepareFrictionTables(*floor.prepared, floor.prepared->SegmentCount);
  floor.lanes = tables->lanes;
  floor.counts =
      bench::CountFloorOperations(tables->segment_count, tables->piece_count, tables->fitting_count,
                                  tables->lanes, counter.evaluations);
  return floor;
}

void BM_Floor(benchmark::State& state) {
  const ExampleFloor floor = FloorOfExample();
  const bench::FloorCounts& counts = floor.counts;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench::DoFloorOperations(counts, floor.lanes));
  }
  state.SetLabel(std::string(solver::LanesName(floor.lanes)) + ", per evaluation " +
                 std::to_string(counts.vector_divisions) + " divisions and " +
                 std::to_string(counts.vector_roots) + " roots of lane groups, " +
                 std::to_string(counts.extended_divisions) + " x87 divisions; " +
                 std::to_string(counts.evaluations) + " evaluations");
}

// The headless run as a multiple of its floor. This machine's speed wanders by up to a half
// within minutes, more than the figure can bear, so the two take turns, each repeated, and the
// figure is the ratio of their fastest times: noise only ever adds time.
void BM_RunOverFloor(benchmark::State& state) {
  constexpr int kTurns = 7;
  const ExampleFloor example = FloorOfExample();
  const pipesurge::Model& prepared = *example.prepared;
  auto model = std::make_unique<pipesurge::Model>(prepared);
  using Clock = std::chrono::steady_clock;
  auto fastest = [](Clock::duration a, Clock::duration b) { return a < b ? a : b; };
  Clock::duration run = Clock::duration::max(), floor = Clock::duration::max();
  for (auto _ : state) {
    for (int turn = 0; turn < kTurns; ++turn) {
      Clock::time_point start = Clock::now();
      benchmark::DoNotOptimize(bench::DoFloorOperations(example.counts, example.lanes));
      floor = fastest(floor, Clock::now() - start);
      *model = prepared;
      start = Clock::now();
      solver::IntegrateTransient(*model, model->ModelTime, model->SegmentCount);
      benchmark::DoNotOptimize(model->SegmentFlow.data());
      run = fastest(run, Clock::now() - start);
    }
  }
  const auto ms = [](Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
  };
  state.counters["run_ms"] = ms(run);
  state.counters["floor_ms"] = ms(floor);
  state.counters["ratio"] = ms(run) / ms(floor);
  state.SetLabel(std::string(solver::LanesName(example.lanes)) + ", fastest of " +
                 std::to_string(kTurns) + " turns each");
}

}  // namespace

BENCHMARK(BM_WholeRunShown)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WholeRunDrawnEveryStep)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WholeRunHeadless)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WholeRunStudy)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OneEvaluation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrictionLosses)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RightHandSides)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RunOverFloor)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
