// One run without a console.
#include "batch/single_run.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "batch/moc_run.h"
#include "batch/progress_bar.h"
#include "batch/run_record.h"
#include "batch/study_line.h"
#include "batch/tables.h"
#include "console/answer_editor.h"
#include "console/error.h"
#include "console/fault_trap.h"
#include "console/message_catalog.h"
#include "console/piped_keyboard.h"
#include "driver/quiet_run.h"
#include "driver/run.h"
#include "filesys/command_line_files.h"
#include "filesys/file_commit.h"
#include "filesys/file_source.h"
#include "filesys/paths.h"
#include "results/result_files.h"
#include "solver/integrate_transient.h"
#include "solver/stable_step.h"
#include "solver/steady_start.h"
#include "study/envelope.h"
#include "study/run_figures.h"
#include "study/summary_text.h"
#include "study/texts.h"
#include "tools/pipeline_csv_reader.h"
#include "tools/segment_writer.h"

namespace batch {
namespace {

// Files held in memory, by name: the segment files a pipeline table is made into.
class MemoryFiles final : public filesys::FileSource {
 public:
  explicit MemoryFiles(std::map<std::string, std::string> files) : files_(std::move(files)) {}
  std::optional<std::string> ReadFile(const std::string& name,
                                      const filesys::FileFormat&) override {
    const auto found = files_.find(name);
    if (found == files_.end()) return std::nullopt;
    return found->second;
  }

 private:
  std::map<std::string, std::string> files_;
};

class Watchers final : public solver::RunObserver {
 public:
  Watchers(solver::RunObserver& first, solver::RunObserver* second)
      : first_(first), second_(second) {}
  void AfterStep(const pipesurge::Model& model, float step_end_time) override {
    first_.AfterStep(model, step_end_time);
    if (second_ != nullptr) second_->AfterStep(model, step_end_time);
  }

 private:
  solver::RunObserver& first_;
  solver::RunObserver* second_;
};

std::string LastComponent(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash + 1 < path.size()) path.erase(0, slash + 1);
  return path.empty() ? "." : path;
}

// The supply table replaces the rise law: its two answers may be left out.
bool StandsInForAnswer(const Options& options, int k) {
  return options.settings.Given(Setting::kSupplyTable) &&
         (k == static_cast<int>(driver::Parameter::kP100) ||
          k == static_cast<int>(driver::Parameter::kPressureRiseTime));
}

std::string Shown(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// The figures of a run's vapour cavities: how many, and the largest (the first of the largest
// volume, as RUN.json records it).
std::optional<study::CavityFigures> CavityFiguresOf(const std::vector<moc::Cavity>& cavities) {
  if (cavities.empty()) return std::nullopt;
  const moc::Cavity* largest = &cavities.front();
  for (const moc::Cavity& cavity : cavities) {
    if (cavity.most_volume > largest->most_volume) largest = &cavity;
  }
  return study::CavityFigures{static_cast<long long>(cavities.size()),
                              largest->chainage,
                              largest->most_volume,
                              largest->opened,
                              largest->collapsed,
                              largest->pressure_after_collapse,
                              largest->side};
}

}  // namespace

void ApplyStudySettings(const Options& options, pipesurge::Model& m, pipesurge::ValveLaw& valve) {
  const StudySettings& settings = options.settings;
  const bool closure_law =
      settings.Given(Setting::kStroke) || settings.Given(Setting::kFinalOpening) ||
      settings.Given(Setting::kClosureShape) || settings.Given(Setting::kValveTable);
  if (closure_law) {
    valve.start = m.ValveClosingTime;
    valve.stroke = settings.Number(Setting::kStroke);
    valve.final_opening = settings.Number(Setting::kFinalOpening);
    valve.shape = settings.Number(Setting::kClosureShape);
    valve.table = options.valve_table;
    const int n = m.SegmentCount;
    if (m.FittingCount[n] >= 1) valve.open_loss = m.FittingLossCoefficient[n][m.FittingCount[n]];
    valve.FindShutTime();
    m.Valve = &valve;
  }
  if (settings.Given(Setting::kSupplyTable)) m.SupplyHistory = &options.supply_table;
  // The characteristics engine has its own grid and start; it reads the law from the model too.
  if (settings.MocEngine()) return;
  if (settings.Given(Setting::kStep)) {
    const double largest = solver::LargestStableStep(m);
    if (settings.Number(Setting::kStep) > largest) {
      throw console::Error(console::LocalizedFormat(
          "step %s s is larger than the largest stable step of this pipeline: %s s",
          settings.given[static_cast<int>(Setting::kStep)]->c_str(), Shown(largest).c_str()));
    }
  }
  if (settings.SteadyStart()) solver::StartFromSteadyFlow(m);
}

std::vector<std::string> ReadAnswersFile(const std::string& path) {
  std::optional<std::string> contents = filesys::ReadNamedInput(path, driver::kAnswersFileFormat);
  if (!contents)
    throw console::Error(console::LocalizedFormat("%s: answers file not found", path.c_str()));
  // The console program's reading of piped answers, so that a line gives the same answer text.
  console::PipedKeyboard keys(std::move(*contents));
  std::vector<std::string> answers;
  while (answers.size() < driver::kParameterCount) {
    std::optional<std::string> answer = console::ReadAnswerKeys(keys);
    if (!answer) break;
    answers.push_back(std::move(*answer));
  }
  return answers;
}

Answers CollectAnswers(const Options& options) {
  std::vector<std::string> found;
  if (options.answers_file) found = ReadAnswersFile(*options.answers_file);
  Answers answers;
  for (int k = 0; k < driver::kParameterCount; ++k) {
    bool swept = false;
    for (const SweepAxis& axis : options.sweep) swept = swept || axis.parameter == k;
    // An option's value is ASCII (the number check saw to it): the same bytes in CP866.
    if (options.parameters[k]) {
      answers[k] = *options.parameters[k];
    } else if (static_cast<size_t>(k) < found.size()) {
      answers[k] = found[k];
    } else if (StandsInForAnswer(options, k)) {
      answers[k] = std::string(1, '0');  // never read: the supply table replaces it
    } else if (!swept && !options.network.file) {
      // Without an answers file every parameter is an option or swept (ParseOptions).
      throw console::Error(console::LocalizedFormat(
          "%s: the answers file holds only %zu of %d answers, no answer to question %d (%s)",
          options.answers_file->c_str(), found.size(), driver::kParameterCount, k + 1,
          console::Localized(driver::kParameters[k].tool_name)));
    }
  }
  return answers;
}

void RunOnce(const Options& options, const Answers& answers, ProgressStyle progress_style) {
  auto model = std::make_unique<pipesurge::Model>();
  const StudySettings& settings = options.settings;
  const auto adjust = [&settings](pipesurge::Model& m) {
    if (settings.Given(Setting::kEnd)) m.RunSetting[2] = settings.Real(Setting::kEnd);
    if (settings.Given(Setting::kStep)) m.RunSetting[3] = settings.Real(Setting::kStep);
  };
  const bool moc = settings.MocEngine();
  // The characteristics engine's line: the segment files', or the pipeline table's rows, of
  // which the model keeps those of the final state.
  StudyLine segment_files_line;
  const StudyLine* line_rows = &segment_files_line;
  if (options.pipeline && moc) {
    driver::PrepareQuietParameters(*model, answers, adjust);
    StoreFinalStateRows(options.pipeline->line, *model);
    line_rows = &options.pipeline->line;
  } else {
    std::optional<filesys::FolderFiles> folder;
    std::optional<MemoryFiles> table_files;
    filesys::FileSource* files = nullptr;
    if (options.pipeline) {
      // A table of the segment files' 100 rows stands for those files, which it is made into.
      files = &table_files.emplace(tools::SegmentFileTexts(
          tools::PipelineFromCsv(*options.pipeline->segment_files_text, options.pipeline->path)));
    } else {
      files = &folder.emplace(options.dir);
    }
    driver::PrepareQuietRun(*model, *files, answers, adjust);
    if (moc) segment_files_line = LineOfSegments(*model);
  }
  pipesurge::ValveLaw valve;
  ApplyStudySettings(options, *model, valve);

  std::optional<ProgressDisplay> display;
  console::SystemClock clock;
  std::optional<ProgressLog> log;
  std::optional<RunProgress> progress;
  if (progress_style == ProgressStyle::kLine) {
    display.emplace(STDERR_FILENO);
    progress.emplace(*display, model->RunSetting[1], model->RunSetting[2]);
  } else if (progress_style == ProgressStyle::kLog) {
    log.emplace(STDERR_FILENO, clock);
    progress.emplace(*log, model->RunSetting[1], model->RunSetting[2]);
  }
  console::SetActivity(driver::kTransientActivity);
  // A longer run keeps its samples over the whole run; the documented one samples as it always has.
  const int steps_per_sample =
      settings.Given(Setting::kEnd) || settings.Given(Setting::kStep)
          ? solver::StepsPerSample(model->RunSetting[1], model->RunSetting[2], model->RunSetting[3])
          : solver::kStepsPerSample;
  std::optional<MocRun> moc_run;
  study::LineEnvelope line;
  study::LineFacts facts;
  if (moc) {
    moc_run = RunMoc(options, *line_rows, *model, steps_per_sample * double{model->RunSetting[3]},
                     progress ? &*progress : nullptr);
    line = std::move(moc_run->envelope);
    facts = moc_run->facts;
  } else {
    study::Envelope envelope;
    Watchers watchers(envelope, progress ? &*progress : nullptr);
    solver::IntegrateTransient(*model, model->ModelTime, model->SegmentCount, &watchers,
                               steps_per_sample);
    line = study::LumpedLineEnvelope(*model, envelope);
    facts = study::LumpedLineFacts(*model);
  }
  if (display) display->Clear();

  console::SetActivity(driver::kResultsActivity);
  study::RunFigures figures = study::ComputeRunFigures(line, facts, RatingPascals(options));
  if (moc_run && moc_run->cavities) figures.cavities = CavityFiguresOf(*moc_run->cavities);
  const std::string& out = options.out_folder();
  // The study tables are one commit with the result pair: all of the run's files are new, or
  // (a run that fails while writing) none.
  filesys::FileCommit commit(out);
  results::AddResultFiles(*model, commit);
  commit.Add("ENVELOPE.csv").Write(EnvelopeCsv(line));
  commit.Add("RUN.json")
      .Write(RunRecordJson(options, answers, *model, figures, line, moc_run ? &*moc_run : nullptr,
                           PIPESURGE_VERSION));
  if (moc_run && moc_run->devices) commit.Add("DEVICES.csv").Write(DevicesCsv(*moc_run->devices));
  if (options.csv) {
    commit.Add("REZULT.csv").Write(RezultCsv(*model));
    commit.Add("AUDAR.csv").Write(AudarCsv(*model));
  }
  commit.Apply();
  console::SetActivity(nullptr);

  std::string shown;
  if (options.summary) {
    const RunSummary summary = Summarize(line, model->SegmentFlow[1], figures);
    shown = SweepRow(LastComponent(out), "ok", answers, &summary, settings);
  } else if (!options.quiet) {
    shown = study::SummaryText(figures, line.node_count());
    if (moc_run && moc_run->devices) shown += study::DeviceSummaryText(moc_run->devices->devices);
  }
  ShowAfterCommit(options, shown, out);
}

void ShowAfterCommit(const Options& options, const std::string& shown, const std::string& out) {
  if (shown.empty()) return;
  if (std::fwrite(shown.data(), 1, shown.size(), stdout) != shown.size() ||
      std::fflush(stdout) != 0) {
    const console::Error failure(
        std::string(options.summary ? console::Localized(
                                          "standard output closed: the summary line is not shown (")
                                    : console::Localized(study::texts::kSummaryNotShown)) +
        std::strerror(errno) + ")");
    throw console::FailureAfterCommit(failure, filesys::ShownFolder(out));
  }
}

}  // namespace batch
