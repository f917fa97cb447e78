// The cost of a whole run of the example pipeline: drawn on a screen that nobody sees (what the
// console program pays), headless (what a study pays), and one evaluation on its own; and the
// floor of the headless run, its divisions and square roots alone (floor_operations.h). The
// friction losses run on the kernel that PIPESURGE_LANES or the processor chooses; the floor
// follows the same choice.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "console/file_source.h"
#include "console/screen.h"
#include "driver/quiet_run.h"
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

  console::FolderFiles files(folder);

  auto model = std::make_unique<pipesurge::Model>();
  driver::PrepareQuietRun(*model, files, answers);
  return model;
}

void WholeRun(benchmark::State& state, bool drawn) {
  const std::unique_ptr<pipesurge::Model> prepared = ExampleModel();
  auto model = std::make_unique<pipesurge::Model>();
  console::Screen screen;
  solver::RunScreen run_screen(screen, prepared->SegmentCount);
  for (auto _ : state) {
    *model = *prepared;
    solver::IntegrateTransient(*model, model->ModelTime, model->SegmentCount,
                               drawn ? &run_screen : nullptr);
    benchmark::DoNotOptimize(model->SegmentFlow.data());
  }
}

void BM_WholeRunDrawn(benchmark::State& state) { WholeRun(state, true); }
void BM_WholeRunHeadless(benchmark::State& state) { WholeRun(state, false); }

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

// FrictionLosses and RightHandSides over the 100 segments at a moment of the run with flow.
void BM_OneEvaluation(benchmark::State& state) {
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
    solver::FrictionLosses(*model, *tables, work, stage_time);
    solver::RightHandSides(*model, stage_time);
    benchmark::DoNotOptimize(model->FlowDerivative.data());
    // Each call moves the node pressures on; start again now and then so that they stay those
    // of a running pipeline.
    if (++evaluations % 1024 == 0) {
      state.PauseTiming();
      *model = at_five_seconds;
      state.ResumeTiming();
    }
  }
}

// Counts the evaluations of a run.
class EvaluationCounter : public solver::RunObserver {
 public:
  void AfterEvaluation(const pipesurge::Model&) override { ++evaluations; }
  int64_t evaluations = 0;
};

void BM_Floor(benchmark::State& state) {
  const std::unique_ptr<pipesurge::Model> prepared = ExampleModel();
  auto model = std::make_unique<pipesurge::Model>(*prepared);
  EvaluationCounter counter;
  solver::IntegrateTransient(*model, model->ModelTime, model->SegmentCount, &counter);
  const auto tables = solver::PrepareFrictionTables(*prepared, prepared->SegmentCount);
  const bench::FloorCounts counts =
      bench::CountFloorOperations(tables->segment_count, tables->piece_count, tables->fitting_count,
                                  tables->lanes, counter.evaluations);
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench::DoFloorOperations(counts, tables->lanes));
  }
  state.SetLabel(std::string(solver::LanesName(tables->lanes)) + ", per evaluation " +
                 std::to_string(counts.vector_divisions) + " divisions and " +
                 std::to_string(counts.vector_roots) + " roots of lane groups, " +
                 std::to_string(counts.extended_divisions) + " x87 divisions; " +
                 std::to_string(counts.evaluations) + " evaluations");
}

}  // namespace

BENCHMARK(BM_WholeRunDrawn)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WholeRunHeadless)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WholeRunStudy)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OneEvaluation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
