// Writing the reports.
#include "tools/report_writer.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "console/cp866.h"
#include "console/error.h"
#include "console/message_catalog.h"
#include "filesys/file_commit.h"
#include "filesys/file_source.h"
#include "filesys/paths.h"
#include "tools/gnuplot.h"
#include "tools/plot_data.h"
#include "tools/report_page.h"
#include "tools/run_folder.h"
#include "tools/texts.h"

namespace tools {
namespace {

using filesys::JoinPath;

constexpr char kSweepName[] = "SWEEP.csv";
constexpr filesys::FileFormat kPictureFile{texts::kPictureKind, 16 << 20};

// The files a report links to when they are there, in this order.
constexpr const char* kRunFiles[] = {"RUN.json",  "ENVELOPE.csv", "REZULT.csv",
                                     "AUDAR.csv", "REZULT.BAS",   "AUDAR.BAS"};

// A folder of its own for gnuplot's pictures, removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pipesurge-report.XXXXXX";
    if (!::mkdtemp(pattern.data())) {
      throw console::Error(
          console::LocalizedFormat("%s: cannot make a scratch folder for the pictures: %s",
                                   pattern.c_str(), std::strerror(errno)));
    }
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// gnuplot's SVG pictures of the script, each from its <svg> element on (without the XML
// prologue, which cannot stand inside HTML).
std::vector<Picture> Svgs(const Script& script, const char* script_name) {
  const ScratchFolder scratch;
  DrawPictures(scratch.path(), script, script_name);
  std::vector<Picture> pictures;
  for (const std::string& name : script.pictures) {
    const std::string path = JoinPath(scratch.path(), name);
    std::string svg = filesys::ReadRegularFile(path, kPictureFile).value_or("");
    const size_t start = svg.find("<svg");
    if (start == std::string::npos) {
      throw console::Error(console::LocalizedFormat("%s: gnuplot wrote no SVG", path.c_str()));
    }
    pictures.push_back({name, svg.substr(start)});
  }
  return pictures;
}

std::vector<std::string> PresentFiles(const std::string& folder) {
  std::vector<std::string> files;
  for (const char* name : kRunFiles) {
    if (std::filesystem::exists(JoinPath(folder, name))) files.push_back(name);
  }
  return files;
}

// A run folder read and its page made; a folder with none of a run's files is said so at once.
std::string RunPage(const std::string& folder) {
  bool any = false;
  for (const char* name : kRunFiles) any = any || std::filesystem::exists(JoinPath(folder, name));
  if (!any) {
    throw console::Error(console::LocalizedFormat(
        "%s: no run files (RUN.json, ENVELOPE.csv, REZULT.BAS, AUDAR.BAS or SWEEP.csv)",
        filesys::ShownFolder(folder).c_str()));
  }
  const RunFolder run = ReadRunFolder(folder, true);
  return RunReportHtml(filesys::ShownFolder(folder), run,
                       Svgs(RunScript(run.data, PictureFormat::kSvg), kRunScriptName),
                       PresentFiles(folder));
}

struct PendingReport {
  std::string folder;
  std::string html;
};

void Commit(const PendingReport& report) {
  filesys::FileCommit commit(report.folder);
  commit.Add(kReportName).Write(report.html);
  commit.Apply();
}

}  // namespace

std::vector<std::string> WriteReport(const std::string& folder, const char* program,
                                     bool folder_held) {
  std::vector<filesys::FolderLock> locks;
  if (!folder_held) locks.push_back(filesys::ClaimFolder(folder, program));
  std::vector<PendingReport> reports;
  const std::string sweep_file = JoinPath(folder, kSweepName);
  if (!std::filesystem::exists(sweep_file)) {
    reports.push_back({folder, RunPage(folder)});
  } else {
    SweepPage page;
    page.folder = filesys::ShownFolder(folder);
    const std::vector<SweepRow> rows = ReadSweep(sweep_file);
    page.table = textio::ReadCsv(filesys::ReadRegularFile(sweep_file, kSweepTable).value_or(""),
                                 ',', sweep_file);
    while (!page.table.empty() && page.table.back().cells == std::vector<std::string>{""}) {
      page.table.pop_back();
    }
    if (page.table.size() != rows.size() + 1) {
      throw console::Error(
          console::LocalizedFormat("%s: not every row of the table was read", sweep_file.c_str()));
    }
    for (const SweepRow& row : rows) {
      const bool ran = row.status == "ok";
      page.scenario_report.push_back(ran);
      if (!ran) continue;
      if (row.folder.empty() || row.folder == "." || row.folder == ".." ||
          row.folder.find('/') != std::string::npos) {
        throw console::Error(console::LocalizedFormat(
            "%s: line %d: the scenario's folder «%s» is not a folder inside the sweep",
            sweep_file.c_str(), row.row, console::PrintableText(row.folder).c_str()));
      }
      const std::string scenario = JoinPath(folder, row.folder);
      filesys::RequireRealFolder(scenario);
      if (!std::filesystem::is_directory(scenario)) {
        throw console::Error(console::LocalizedFormat("%s: line %d: no scenario folder %s",
                                                      sweep_file.c_str(), row.row,
                                                      console::PrintableText(scenario).c_str()));
      }
      locks.push_back(filesys::ClaimFolder(scenario, program, filesys::FolderLink::kRefuse));
      reports.push_back({scenario, RunPage(scenario)});
    }
    std::optional<Script> script;
    try {
      std::vector<std::string> left_out;
      script = SweepScript(rows, sweep_file, PictureFormat::kSvg, left_out);
    } catch (const console::Error& nothing_to_draw) {
      // A sweep of equal scenarios or of three parameters is reported without its picture.
      page.picture_problem = nothing_to_draw.what();
    }
    if (script) page.pictures = Svgs(*script, kSweepScriptName);
    reports.push_back({folder, SweepReportHtml(page)});
  }
  std::vector<std::string> written;
  for (const PendingReport& report : reports) {
    Commit(report);
    written.push_back(JoinPath(report.folder, kReportName));
  }
  return written;
}

}  // namespace tools
