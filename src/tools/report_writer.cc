// Writing the reports.
#include "tools/report_writer.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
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
#include "tools/html_text.h"
#include "tools/network_report_page.h"
#include "tools/network_run.h"
#include "tools/network_script.h"
#include "tools/pipeline.h"
#include "tools/plot_data.h"
#include "tools/reading_number.h"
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

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// gnuplot titles an SVG "Gnuplot" and each curve's group by its number, with a letter per panel
// of several (gnuplot_plot_2, gnuplot_plot_2b): what a browser shows on hovering. They are given
// what they show instead.
void NameParts(std::string& svg, const std::string& title,
               const std::vector<std::vector<std::string>>& panels) {
  const auto titled = [](const std::string& text) {
    return "<title>" + HtmlEscaped(text) + "</title>";
  };
  ReplaceAll(svg, "<title>Gnuplot</title>", titled(title));
  for (size_t panel = 0; panel < panels.size(); ++panel) {
    const std::string letter =
        panels.size() > 1 && panel < 26 ? std::string(1, static_cast<char>('a' + panel)) : "";
    for (size_t curve = 0; curve < panels[panel].size(); ++curve) {
      ReplaceAll(svg, "<title>gnuplot_plot_" + std::to_string(curve + 1) + letter + "</title>",
                 titled(panels[panel][curve]));
    }
  }
}

// gnuplot's SVG pictures of the script, each from its <svg> element on (without the XML
// prologue, which cannot stand inside HTML), its parts named.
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
    svg.erase(0, start);
    const size_t k = pictures.size();
    if (k < script.titles.size() && k < script.curves.size()) {
      NameParts(svg, script.titles[k], script.curves[k]);
    }
    pictures.push_back({name, std::move(svg)});
  }
  return pictures;
}

// The folder's own name, that of the case it holds: "close5" of run/close5/.
std::string CaseName(const std::string& folder) {
  std::filesystem::path path = std::filesystem::absolute(folder).lexically_normal();
  if (!path.has_filename()) path = path.parent_path();
  return path.filename().string();
}

// When the run was made: when its record (or table) was written, in local time.
std::string RunDate(const std::string& file) {
  struct stat status;
  if (::stat(file.c_str(), &status) != 0) return "—";
  struct tm local;
  localtime_r(&status.st_mtime, &local);
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

// The pipeline by its folder, its length and the titles of its first and last segment, read as
// the run read them; the folder and the length alone when the files are no longer there (the
// record names the folder as the run was given it, from where it was started).
std::string PipelineText(const RunRecord& record) {
  const std::string length = Rounded(record.figures.length, 1);
  // A line of a pipeline table (--pipeline) is named by its table.
  for (const auto& [key, text] : record.settings) {
    if (key == "pipeline" && text != "—") {
      return console::LocalizedFormat(texts::kPipelineFolderText,
                                      console::PrintableText(text).c_str(), length.c_str());
    }
  }
  try {
    const Pipeline pipeline = ReadSegmentFolder(record.segment_folder);
    return console::LocalizedFormat(
        texts::kPipelineText, console::PrintableText(record.segment_folder).c_str(), kSegments,
        length.c_str(), console::Cp866ToUtf8(pipeline.titles[1]).c_str(),
        console::Cp866ToUtf8(pipeline.titles[kSegments]).c_str());
  } catch (const console::Error&) {
    return console::LocalizedFormat(texts::kPipelineFolderText,
                                    console::PrintableText(record.segment_folder).c_str(),
                                    length.c_str());
  }
}

TitleBlock TitleOf(const std::string& folder, const RunRecord& record, const std::string& dated) {
  return {PipelineText(record), CaseName(folder), RunDate(dated),
          record.program + " " + record.version,
          record.engine.empty() ? texts::kLumpedEngine : record.engine};
}

std::vector<std::string> PresentFiles(const std::string& folder) {
  std::vector<std::string> files;
  for (const char* name : kRunFiles) {
    if (std::filesystem::exists(JoinPath(folder, name))) files.push_back(name);
  }
  return files;
}

// The files of a network run a report links to when they are there, in this order.
constexpr const char* kNetworkRunFiles[] = {"RUN.json", "ENVELOPE.csv", "WATCH.csv", "DEVICES.csv"};

// A network run's page: the network in the title block where a line run has its pipeline.
std::string NetworkPage(const std::string& folder, const NetworkRun& run, TitleBlock& title) {
  title = {NetworkText(run), CaseName(folder), RunDate(JoinPath(folder, kRunRecordName)),
           run.program + " " + run.version, run.engine.empty() ? "—" : run.engine};
  std::vector<std::string> files;
  for (const char* name : kNetworkRunFiles) {
    if (std::filesystem::exists(JoinPath(folder, name))) files.push_back(name);
  }
  const bool has_map = HasMap(run);
  return NetworkReportHtml(title, filesys::ShownFolder(folder), run, has_map,
                           Svgs(NetworkScript(run, PictureFormat::kSvg), kRunScriptName), files);
}

// A run folder read and its page made; a folder with none of a run's files is said so at once.
// `scenario` receives its title block, for the title of a sweep's page.
std::string RunPage(const std::string& folder, std::optional<TitleBlock>* scenario = nullptr) {
  bool any = false;
  for (const char* name : kRunFiles) any = any || std::filesystem::exists(JoinPath(folder, name));
  if (!any) {
    throw console::Error(console::LocalizedFormat(
        "%s: no run files (RUN.json, ENVELOPE.csv, REZULT.BAS, AUDAR.BAS or SWEEP.csv)",
        filesys::ShownFolder(folder).c_str()));
  }
  TitleBlock title;
  std::string html;
  if (const std::optional<NetworkRun> network = ReadNetworkRun(folder)) {
    html = NetworkPage(folder, *network, title);
  } else {
    const RunFolder run = ReadRunFolder(folder, true);
    title = TitleOf(folder, *run.record, JoinPath(folder, kRunRecordName));
    html = RunReportHtml(title, filesys::ShownFolder(folder), run,
                         Svgs(RunScript(run.data, PictureFormat::kSvg), kRunScriptName),
                         PresentFiles(folder));
  }
  if (scenario) *scenario = title;
  return html;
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
    std::optional<TitleBlock> first_scenario;
    const SweepTable sweep = ReadSweep(sweep_file);
    const std::vector<SweepRow>& rows = sweep.rows;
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
      reports.push_back({scenario, RunPage(scenario, first_scenario ? nullptr : &first_scenario)});
    }
    page.title.case_name = CaseName(folder);
    page.title.date = RunDate(sweep_file);
    if (first_scenario) {
      page.title.pipeline = first_scenario->pipeline;
      page.title.program = first_scenario->program;
      page.title.engine = first_scenario->engine;
    } else {
      page.title.pipeline = page.title.program = page.title.engine = "—";
    }
    std::optional<Script> script;
    try {
      std::vector<std::string> left_out;
      script = SweepScript(sweep, sweep_file, PictureFormat::kSvg, left_out);
    } catch (const console::Error& nothing_to_draw) {
      // A sweep of equal scenarios is reported without its picture.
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
