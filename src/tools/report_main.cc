// pipesurge-report: REPORT.html of a run or sweep folder of pipesurge-batch.
#include <cstdio>
#include <string>

#include "console/cp866.h"
#include "console/error.h"
#include "console/fd_writer.h"
#include "tools/report_writer.h"
#include "tools/texts.h"

namespace {

constexpr char kProgram[] = "pipesurge-report";

int UsageError(const std::string& problem) {
  std::fprintf(stderr, tools::texts::kUsageErrorLine, kProgram,
               console::PrintableText(problem).c_str(), kProgram);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    return console::ReportFailures(kProgram, [] {
      console::PrintInformation(tools::texts::kReportUsage, tools::texts::kHelpWhat);
      return 0;
    });
  }
  if (argc != 2)
    return UsageError(argc < 2 ? tools::texts::kNoFolderGiven : tools::texts::kFoldersGiven);
  const std::string folder = argv[1];
  if (folder.starts_with("-") && folder != "-")
    return UsageError(tools::texts::kUnknownOption + folder);
  return console::ReportFailures(kProgram, [&] {
    for (const std::string& report : tools::WriteReport(folder, kProgram)) {
      std::printf(tools::texts::kReportWritten, console::PrintableText(report).c_str());
    }
    return 0;
  });
}
