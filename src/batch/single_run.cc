// One run without a console.
#include "batch/single_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "batch/envelope.h"
#include "batch/progress_bar.h"
#include "batch/tables.h"
#include "console/console.h"
#include "console/error.h"
#include "console/fault_trap.h"
#include "console/file_system.h"
#include "console/piped_keyboard.h"
#include "driver/quiet_run.h"
#include "driver/run.h"
#include "results/result_files.h"
#include "solver/integrate_transient.h"

namespace batch {
namespace {

// Segment files from a folder, under the names the loader asks for, so that its messages name
// them as the console program's do.
class FolderFiles final : public console::FileSource {
 public:
  explicit FolderFiles(std::string folder) : folder_(std::move(folder)) {}
  std::optional<std::string> ReadFile(const std::string& name) override {
    return disk_.ReadFile(InFolder(folder_, name));
  }

 private:
  std::string folder_;
  console::DiskFiles disk_;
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

// A table written to a temporary file and closed, to be committed with the others.
std::unique_ptr<console::ReplacementFile> Table(const std::string& folder, const char* name,
                                                const std::string& contents) {
  auto file = std::make_unique<console::ReplacementFile>(InFolder(folder, name));
  file->Write(contents);
  file->Close();
  return file;
}

std::string LastComponent(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash + 1 < path.size()) path.erase(0, slash + 1);
  return path.empty() ? "." : path;
}

}  // namespace

std::string InFolder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

void MakeFolders(const std::string& folder) {
  for (size_t end = 0; end != std::string::npos;) {
    end = folder.find('/', end + 1);
    const std::string prefix = folder.substr(0, end);
    if (prefix.empty() || ::mkdir(prefix.c_str(), 0777) == 0 || errno == EEXIST) continue;
    throw console::Error(prefix + ": не удаётся создать папку: " + std::strerror(errno));
  }
}

Answers ReadAnswersFile(const std::string& path) {
  console::DiskFiles disk;
  std::optional<std::string> contents = disk.ReadFile(path);
  if (!contents) throw console::Error(path + ": файл ответов не найден");
  // The console's own reading of piped answers, so that a line gives the same answer text.
  console::PipedKeyboard keys(std::move(*contents));
  console::NullDisplay nothing_shown;
  console::SystemClock clock;
  console::Console console(keys, nothing_shown, clock);
  Answers answers;
  for (std::string& answer : answers) answer = console.ReadAnswer();
  return answers;
}

Answers CollectAnswers(const Options& options) {
  Answers answers;
  if (options.answers_file) answers = ReadAnswersFile(*options.answers_file);
  // An option's value is ASCII (the number check saw to it): the same bytes in CP866.
  for (int k = 0; k < driver::kParameterCount; ++k) {
    if (options.parameters[k]) answers[k] = *options.parameters[k];
  }
  return answers;
}

void RunOnce(const Options& options, const Answers& answers, bool show_progress) {
  auto model = std::make_unique<pipesurge::Model>();
  FolderFiles files(options.dir);
  driver::PrepareQuietRun(*model, files, answers);

  std::optional<ProgressDisplay> display;
  std::optional<RunProgress> progress;
  if (show_progress) {
    display.emplace(STDERR_FILENO);
    progress.emplace(*display, model->RunSetting[1], model->RunSetting[2]);
  }
  Envelope envelope;
  Watchers watchers(envelope, progress ? &*progress : nullptr);
  console::SetActivity(driver::kTransientActivity);
  solver::IntegrateTransient(*model, model->ModelTime, model->SegmentCount, &watchers);
  if (display) display->Clear();

  console::SetActivity(driver::kResultsActivity);
  const std::string& out = options.out_folder();
  if (!out.empty()) MakeFolders(out);
  // The study tables are complete on disk before the result pair replaces its predecessors and
  // take their places right after it: a run that fails while writing changes no file.
  std::vector<std::unique_ptr<console::ReplacementFile>> tables;
  tables.push_back(Table(out, "ENVELOPE.csv", EnvelopeCsv(envelope)));
  if (options.csv) {
    tables.push_back(Table(out, "REZULT.csv", RezultCsv(*model)));
    tables.push_back(Table(out, "AUDAR.csv", AudarCsv(*model)));
  }
  results::WriteResultFiles(*model, out);
  for (const auto& table : tables) table->Commit();
  console::SetActivity(nullptr);

  if (options.summary) {
    const RunSummary summary = Summarize(envelope, *model);
    const std::string row = SweepRow(LastComponent(out), "ok", answers, &summary);
    if (std::fwrite(row.data(), 1, row.size(), stdout) != row.size() || std::fflush(stdout) != 0) {
      throw console::Error(std::string("стандартный вывод закрыт: строка сводки не выведена (") +
                           std::strerror(errno) + ")");
    }
  }
}

}  // namespace batch
