// pipesurge-report: REPORT.html of a run or sweep folder of pipesurge-batch.
#include <cstdio>
#include <string>

#include "console/cp866.h"
#include "console/error.h"
#include "console/message_catalog.h"
#include "tools/information.h"
#include "tools/report_writer.h"
#include "tools/texts.h"
#include "tools/usage_error.h"

namespace {

constexpr char kProgram[] = "pipesurge-report";
constexpr const char* kUsage = console::Translatable(
    "Usage:\n"
    "  pipesurge-report FOLDER\n"
    "\n"
    "Writes the report REPORT.html into the FOLDER of a pipesurge-batch run: the input, the\n"
    "figures and the warnings from RUN.json, the pictures (inline SVG, gnuplot is needed), the\n"
    "envelope from ENVELOPE.csv and links to the files. For a sweep's folder (with SWEEP.csv)\n"
    "it writes the report of every scenario that ran into its folder and the sweep's report\n"
    "with links to them. One file, with no link outside: it reads without a network and\n"
    "prints on A4.\n");

int UsageError(const std::string& problem) { return tools::UsageError(kProgram, problem); }

}  // namespace

int main(int argc, char** argv) {
  console::UseMessageCatalogs();
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    return tools::ShowHelp(kProgram, console::Localized(kUsage));
  }
  if (argc == 2 && std::string(argv[1]) == "--version") return tools::ShowVersion(kProgram);
  if (argc != 2)
    return UsageError(
        console::Localized(argc < 2 ? "no results folder given" : "more than one folder given"));
  const std::string folder = argv[1];
  if (folder.starts_with("-") && folder != "-")
    return UsageError(console::LocalizedFormat("unknown option %s", folder.c_str()));
  return console::ReportFailures(kProgram, [&] {
    for (const std::string& report : tools::WriteReport(folder, kProgram)) {
      std::printf(console::LocalizedFormatString(tools::texts::kReportWritten),
                  console::PrintableText(report).c_str());
    }
    return 0;
  });
}
