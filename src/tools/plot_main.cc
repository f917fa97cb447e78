// pipesurge-plot: pictures of a run folder (flows and pressures against time, the pressure along
// the pipeline at the end) or of a sweep folder (the highest valve-inlet pressure against the
// swept parameter), drawn by gnuplot from a script left beside them.
#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp866.h"
#include "console/error.h"
#include "console/fd_writer.h"
#include "console/file_commit.h"
#include "console/paths.h"
#include "tools/gnuplot.h"
#include "tools/plot_data.h"
#include "tools/plot_script.h"
#include "tools/run_folder.h"
#include "tools/texts.h"

namespace {

using console::JoinPath;

constexpr char kProgram[] = "pipesurge-plot";

constexpr char kUsage[] =
    "Использование:\n"
    "  pipesurge-plot [--format png|svg|pdf] [--close СЕКУНДЫ] [--out ПАПКА] ПАПКА_РАСЧЁТА\n"
    "  pipesurge-plot --sweep [--format png|svg|pdf] [--out ПАПКА] ПАПКА_СЕРИИ\n"
    "\n"
    "Рисует результаты расчёта из ПАПКИ_РАСЧЁТА (REZULT.BAS, AUDAR.BAS и, если есть,\n"
    "ENVELOPE.csv): flows — расходы Q1, Q2, Q3 по времени, pressures — давления P1, P2, P3 по\n"
    "времени, profile — давление вдоль трубопровода в конце расчёта (с полосой огибающей).\n"
    "Время закрытия задвижки отмечается по четвёртому ответу answers.txt в той же папке или по\n"
    "--close. С --sweep рисует sweep — наибольшее давление перед задвижкой по сценариям из\n"
    "SWEEP.csv против меняющегося параметра (при двух параметрах — кривая на каждое значение\n"
    "второго).\n"
    "\n"
    "Рисунки (PNG 1000x600, если не задан --format) и сценарий gnuplot (plot.gp или sweep.gp)\n"
    "записываются в папку расчёта или в --out. Нужен gnuplot (Debian: пакет gnuplot-nox).\n";

struct Options {
  bool sweep = false;
  bool pressures = false;
  tools::PictureFormat format = tools::PictureFormat::kPng;
  std::optional<double> closing_time;
  std::optional<std::string> out;
  std::string folder;
};

int UsageError(const std::string& problem) {
  std::fprintf(stderr, "%s: %s (справка: %s --help)\n", kProgram,
               console::PrintableText(problem).c_str(), kProgram);
  return 2;
}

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
      return console::ReportFailures(kProgram, [] {
        console::PrintInformation(std::string(kUsage) + tools::texts::kPlotUsageMore, "справку");
        return 0;
      });
    } else if (argument == "--pressures") {
      options.pressures = true;
    } else if (argument == "--sweep") {
      options.sweep = true;
    } else if (argument == "--format") {
      const std::optional<std::string> format = take_value();
      if (!format) return UsageError("после --format нужен формат: png, svg или pdf");
      if (*format == "png") {
        options.format = tools::PictureFormat::kPng;
      } else if (*format == "svg") {
        options.format = tools::PictureFormat::kSvg;
      } else if (*format == "pdf") {
        options.format = tools::PictureFormat::kPdf;
      } else {
        return UsageError("неизвестный формат «" + *format + "»: png, svg или pdf");
      }
    } else if (argument == "--close") {
      const std::optional<std::string> seconds = take_value();
      if (!seconds) return UsageError("после --close нужно время закрытия задвижки, с");
      options.closing_time = tools::ParseDecimal(*seconds);
      if (!options.closing_time) return UsageError("--close: не число «" + *seconds + "»");
    } else if (argument == "--out") {
      options.out = take_value();
      if (!options.out || options.out->empty()) return UsageError("после --out нужна папка");
    } else if (argument.starts_with("-") && argument != "-") {
      return UsageError("неизвестный параметр " + argument);
    } else {
      folders.push_back(argv[i]);
    }
  }
  if (folders.size() != 1) {
    return UsageError(folders.empty() ? "не указана папка с результатами"
                                      : "указано больше одной папки");
  }
  if (options.sweep && options.closing_time) {
    return UsageError("--close не относится к --sweep: время закрытия — параметр сценариев");
  }
  options.folder = folders[0];
  return std::nullopt;
}

std::string PreparedOutFolder(const Options& options) {
  const std::string out = options.out.value_or(options.folder);
  console::MakeFolders(out);
  return out;
}

void Report(const std::string& out, const tools::Script& script, const char* script_name) {
  std::string pictures;
  for (const std::string& picture : script.pictures) {
    pictures += ' ';
    pictures += JoinPath(out, picture);
  }
  std::printf("Рисунки:%s; сценарий gnuplot: %s\n", console::PrintableText(pictures).c_str(),
              console::PrintableText(JoinPath(out, script_name)).c_str());
}

void DrawRun(const Options& options) {
  tools::RunData data = tools::ReadRunFolder(options.folder, false).data;
  if (options.closing_time) data.closing_time = options.closing_time;
  data.pressures = options.pressures;
  const tools::Script script = tools::RunScript(data, options.format);
  const std::string out = PreparedOutFolder(options);
  const console::FolderLock lock = console::ClaimFolder(out, kProgram);
  tools::DrawPictures(out, script, tools::kRunScriptName);
  Report(out, script, tools::kRunScriptName);
}

void DrawSweep(const Options& options) {
  const std::string sweep_file = JoinPath(options.folder, "SWEEP.csv");
  std::vector<std::string> left_out;
  const tools::Script script =
      tools::SweepScript(tools::ReadSweep(sweep_file), sweep_file, options.format, left_out);
  const std::string out = PreparedOutFolder(options);
  const console::FolderLock lock = console::ClaimFolder(out, kProgram);
  tools::DrawPictures(out, script, tools::kSweepScriptName);
  Report(out, script, tools::kSweepScriptName);
  if (!left_out.empty()) {
    std::string folders;
    for (const std::string& folder : left_out) folders += (folders.empty() ? "" : ", ") + folder;
    std::fprintf(stderr, "%s: сценарии без результата не нарисованы: %s\n", kProgram,
                 console::PrintableText(folders).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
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
