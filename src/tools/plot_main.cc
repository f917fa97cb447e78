// pipesurge-plot: pictures of a run folder (flows and pressures against time, the pressure along
// the pipeline at the end) or of a sweep folder (the highest valve-inlet pressure, a network's
// of any element, against the swept parameter), drawn by gnuplot from a script left beside them.
#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp866.h"
#include "console/error.h"
#include "console/message_catalog.h"
#include "filesys/file_commit.h"
#include "filesys/paths.h"
#include "tools/gnuplot.h"
#include "tools/information.h"
#include "tools/network_run.h"
#include "tools/network_script.h"
#include "tools/plot_data.h"
#include "tools/plot_script.h"
#include "tools/run_folder.h"
#include "tools/run_record_reader.h"
#include "tools/texts.h"
#include "tools/usage_error.h"

namespace {

using filesys::JoinPath;

constexpr char kProgram[] = "pipesurge-plot";

constexpr const char* kUsage = console::Translatable(
    "Usage:\n"
    "  pipesurge-plot [--format png|svg|pdf] [--close SECONDS] [--out FOLDER] RUN_FOLDER\n"
    "  pipesurge-plot --sweep [--format png|svg|pdf] [--out FOLDER] SWEEP_FOLDER\n"
    "\n"
    "Draws the results of a run in RUN_FOLDER (REZULT.BAS, AUDAR.BAS and, if there,\n"
    "ENVELOPE.csv): flows — the flows Q1, Q2, Q3 over time, pressures — the pressures P1, P2, P3\n"
    "over time, profile — the pressure along the pipeline at the end of the run (with the\n"
    "envelope band). The valve's closing time is marked from the fourth answer of answers.txt\n"
    "in the same folder or from --close. With --sweep it draws sweep — the highest pressure in\n"
    "front of the valve for the scenarios of SWEEP.csv against the sweep's first axis, a\n"
    "parameter or a setting (a curve for each value of the second, a panel for each\n"
    "combination of the others).\n"
    "\n"
    "The pictures (PNG 1000x600 unless --format is given) and the gnuplot script (plot.gp or\n"
    "sweep.gp) are written into the run's folder or into --out. gnuplot is needed (Debian:\n"
    "package gnuplot-nox).\n");

constexpr const char* kNetworkUsage = console::Translatable(
    "\n"
    "A network run's folder (its RUN.json has the member \"network\") is drawn as map — each\n"
    "link from the coordinates of its nodes through its vertices, coloured by its highest\n"
    "pressure on a scale with the rating, the pumps, valves, reservoirs, tanks, devices and the\n"
    "elements of events marked — and extremes — the highest and the lowest pressure of each\n"
    "element, the highest first — and, with WATCH.csv, watch — the pressures at the watched\n"
    "elements against time. A network without coordinates has no map: that is said, the other\n"
    "pictures are drawn and the status is 1.\n");

constexpr const char* kNetworkSweepUsage = console::Translatable(
    "\n"
    "A sweep of network runs (its SWEEP.csv has the column pressure_max_kPa) is drawn as\n"
    "sweep — the highest pressure of any element against the swept values, an event's start\n"
    "or duration (event1.start_s) among them.\n");

struct Options {
  bool sweep = false;
  bool pressures = false;
  tools::PictureFormat format = tools::PictureFormat::kPng;
  std::optional<double> closing_time;
  std::optional<std::string> out;
  std::string folder;
};

int UsageError(const std::string& problem) { return tools::UsageError(kProgram, problem); }

// Parses the command line; returns an exit status when the program is to stop at once.
std::optional<int> ParseOptions(int argc, char** argv, Options& options) {
  std::vector<std::string> folders;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    std::optional<std::string> value;
    const size_t equals = argument.find('=');
    if (argument.starts_with("--") && equals != std::string::npos) {
      value = argument.substr(equals + 1);
      argument.resize(equals);
    }
    auto take_value = [&]() -> std::optional<std::string> {
      if (value) return value;
      if (i + 1 < argc) return std::string(argv[++i]);
      return std::nullopt;
    };
    if (argument == "--help" || argument == "-h") {
      return tools::ShowHelp(kProgram, std::string(console::Localized(kUsage)) +
                                           console::Localized(tools::texts::kPlotUsageMore) +
                                           console::Localized(kNetworkUsage) +
                                           console::Localized(kNetworkSweepUsage));
    } else if (argument == "--version") {
      return tools::ShowVersion(kProgram);
    } else if (argument == "--pressures") {
      options.pressures = true;
    } else if (argument == "--sweep") {
      options.sweep = true;
    } else if (argument == "--format") {
      const std::optional<std::string> format = take_value();
      if (!format)
        return UsageError(console::Localized("--format needs a format: png, svg or pdf"));
      if (*format == "png") {
        options.format = tools::PictureFormat::kPng;
      } else if (*format == "svg") {
        options.format = tools::PictureFormat::kSvg;
      } else if (*format == "pdf") {
        options.format = tools::PictureFormat::kPdf;
      } else {
        return UsageError(
            console::LocalizedFormat("unknown format «%s»: png, svg or pdf", format->c_str()));
      }
    } else if (argument == "--close") {
      const std::optional<std::string> seconds = take_value();
      if (!seconds) {
        return UsageError(console::Localized("--close needs the valve's closing time, s"));
      }
      options.closing_time = tools::ParseDecimal(*seconds);
      if (!options.closing_time) {
        return UsageError(console::LocalizedFormat("--close: not a number «%s»", seconds->c_str()));
      }
    } else if (argument == "--out") {
      options.out = take_value();
      if (!options.out || options.out->empty()) {
        return UsageError(console::Localized("--out needs a folder"));
      }
    } else if (argument.starts_with("-") && argument != "-") {
      return UsageError(console::LocalizedFormat("unknown option %s", argument.c_str()));
    } else {
      folders.push_back(argv[i]);
    }
  }
  if (folders.size() != 1) {
    return UsageError(folders.empty() ? console::Localized("no results folder given")
                                      : console::Localized("more than one folder given"));
  }
  if (options.sweep && options.closing_time) {
    return UsageError(console::Localized(
        "--close does not go with --sweep: the closing time is a parameter of the scenarios"));
  }
  options.folder = folders[0];
  return std::nullopt;
}

std::string PreparedOutFolder(const Options& options) {
  const std::string out = options.out.value_or(options.folder);
  filesys::MakeFolders(out);
  return out;
}

void Report(const std::string& out, const tools::Script& script, const char* script_name) {
  std::string pictures;
  for (const std::string& picture : script.pictures) {
    pictures += ' ';
    pictures += JoinPath(out, picture);
  }
  std::printf(console::LocalizedFormatString("Pictures:%s; gnuplot script: %s\n"),
              console::PrintableText(pictures).c_str(),
              console::PrintableText(JoinPath(out, script_name)).c_str());
}

// The map and the extremes of a network run; a network without coordinates is said to have no
// map once the other picture is drawn.
void DrawNetwork(const Options& options, const tools::NetworkRun& run) {
  if (options.closing_time) {
    throw console::Error(console::Localized(
        "--close does not go with a network run: its events are in its RUN.json"));
  }
  const tools::Script script = tools::NetworkScript(run, options.format);
  const std::string out = PreparedOutFolder(options);
  {
    const filesys::FolderLock lock = filesys::ClaimFolder(out, kProgram);
    tools::DrawPictures(out, script, tools::kRunScriptName);
  }
  Report(out, script, tools::kRunScriptName);
  if (!tools::HasMap(run)) {
    throw console::Error(console::LocalizedFormat(
        "%s: the network of %s has no coordinates ([COORDINATES]): no map is drawn",
        JoinPath(options.folder, tools::kRunRecordName).c_str(),
        console::PrintableText(run.file).c_str()));
  }
}

void DrawRun(const Options& options) {
  if (const std::optional<tools::NetworkRun> network = tools::ReadNetworkRun(options.folder)) {
    DrawNetwork(options, *network);
    return;
  }
  tools::RunData data = tools::ReadRunFolder(options.folder, false).data;
  if (options.closing_time) data.closing_time = options.closing_time;
  data.pressures = options.pressures;
  const tools::Script script = tools::RunScript(data, options.format);
  const std::string out = PreparedOutFolder(options);
  const filesys::FolderLock lock = filesys::ClaimFolder(out, kProgram);
  tools::DrawPictures(out, script, tools::kRunScriptName);
  Report(out, script, tools::kRunScriptName);
}

void DrawSweep(const Options& options) {
  const std::string sweep_file = JoinPath(options.folder, "SWEEP.csv");
  std::vector<std::string> left_out;
  const tools::Script script =
      tools::SweepScript(tools::ReadSweep(sweep_file), sweep_file, options.format, left_out);
  const std::string out = PreparedOutFolder(options);
  const filesys::FolderLock lock = filesys::ClaimFolder(out, kProgram);
  tools::DrawPictures(out, script, tools::kSweepScriptName);
  Report(out, script, tools::kSweepScriptName);
  if (!left_out.empty()) {
    std::string folders;
    for (const std::string& folder : left_out) folders += (folders.empty() ? "" : ", ") + folder;
    std::fprintf(
        stderr,
        console::LocalizedFormatString("%s: scenarios without a result are not drawn: %s\n"),
        kProgram, console::PrintableText(folders).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  console::UseMessageCatalogs();
  Options options;
  if (const std::optional<int> status = ParseOptions(argc, argv, options)) return *status;
  return console::ReportFailures(kProgram, [&] {
    if (options.sweep) {
      DrawSweep(options);
    } else {
      DrawRun(options);
    }
    return 0;
  });
}
