// pipesurge-batch: the computation of pipesurge without its screen, dialog and pauses, for one
// run or a sweep of runs. main is the one place that turns a failure into the message on
// standard error and the exit status: 1 for a failed run, 2 for a mistake on the command line.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "batch/network_run.h"
#include "batch/options.h"
#include "batch/output_folder.h"
#include "batch/progress_bar.h"
#include "batch/single_run.h"
#include "batch/slurm_sweep.h"
#include "batch/sweep.h"
#include "batch/usage_error.h"
#include "console/error.h"
#include "console/fatal_signals.h"
#include "console/fault_trap.h"
#include "console/fd_writer.h"
#include "console/message_catalog.h"
#include "filesys/file_commit.h"
#include "tools/report_writer.h"
#include "tools/texts.h"

namespace {

// The sweep runs this very program for each scenario.
std::string ThisProgram() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) {
    throw console::Error(
        console::LocalizedFormat("cannot find this program's own file: %s", std::strerror(errno)));
  }
  return std::string(path, static_cast<size_t>(length));
}

// Right after the commit, still under the output folder's lock; the run's files stay whatever
// becomes of the report.
void WriteReportAfterCommit(const batch::Options& options) {
  std::vector<std::string> written;
  try {
    written = tools::WriteReport(options.out_folder(), batch::kProgramName, true);
  } catch (const console::Error& failure) {
    throw console::FailureAfterCommit(
        console::Error(console::Localized(tools::texts::kReportNotWritten) +
                       std::string(failure.what())),
        filesys::ShownFolder(options.out_folder()));
  }
  if (options.quiet || options.summary) return;
  for (const std::string& report : written) {
    std::printf(console::LocalizedFormatString(tools::texts::kReportWritten),
                console::PrintableText(report).c_str());
  }
}

void PrintUsageError(const batch::UsageError& error) {
  std::fprintf(stderr, "%s: %s (%s)\n", batch::kProgramName, error.what(), error.hint().c_str());
}

// `arguments`: the command line, which a sweep on Slurm records for --gather.
int Run(const batch::Options& options, const std::vector<std::string>& arguments) {
  // Before anything is read or computed: the output folder is this run's alone, and a commit
  // that a crashed run left in it or in the segment folder is put right.
  const batch::OutputFolder out(options.out_folder());
  if (options.dir != options.out_folder()) {
    filesys::SettleFolderForReading(options.dir, batch::kProgramName);
  }
  int status = 0;
  if (options.action == batch::Options::Action::kGather) {
    status = batch::GatherSweep(options);
  } else if (!options.sweep.empty() && options.scheduler == batch::Scheduler::kSlurm) {
    status = batch::RunSlurmSweep(options, ThisProgram(), arguments);
  } else if (!options.sweep.empty()) {
    status = batch::RunSweep(options, ThisProgram());
  } else {
    const batch::ProgressStyle progress =
        batch::ErrorStreamProgress(options.quiet || options.summary);
    // A fault's message must not land on the end of a progress line.
    static const std::string fault_start =
        std::string(progress == batch::ProgressStyle::kLine ? batch::BlankProgressLine() : "") +
        batch::kProgramName + ": ";
    console::EnableArithmeticTraps(fault_start.c_str());
    if (options.network.file) {
      batch::RunNetworkOnce(options, progress);
    } else {
      batch::RunOnce(options, batch::CollectAnswers(options), progress);
    }
  }
  // A sweep cut short by a signal is not reported; one with failed scenarios is, their rows
  // marked.
  if (options.report && (status == 0 || status == 1)) WriteReportAfterCommit(options);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  console::UseMessageCatalogs();
  batch::Options options;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  try {
    options =
        batch::ParseOptions(std::vector<std::string_view>(arguments.begin(), arguments.end()));
    if (options.action == batch::Options::Action::kRun) batch::RequireSegmentFolder(options);
    if (options.action == batch::Options::Action::kRun && options.network.file) {
      batch::CheckNetworkInput(options);
    }
  } catch (const batch::UsageError& error) {
    PrintUsageError(error);
    return 2;
  }
  switch (options.action) {
    case batch::Options::Action::kHelp:
      return console::ReportFailures(batch::kProgramName, [] {
        console::PrintInformation(batch::HelpText(), "справку");
        return 0;
      });
    case batch::Options::Action::kVersion:
      return console::ReportFailures(batch::kProgramName, [] {
        console::PrintVersion(batch::kProgramName);
        return 0;
      });
    case batch::Options::Action::kGather:
      console::InstallFatalSignalHandler();
      return console::ReportFailures(batch::kProgramName, [&] {
        batch::Options sweep = batch::SubmittedSweep(options.gather_folder);
        sweep.report = options.report;
        return Run(sweep, {});
      });
    case batch::Options::Action::kRun:
      break;
  }
  console::InstallFatalSignalHandler();
  return console::ReportFailures(batch::kProgramName, [&] {
    try {
      return Run(options, arguments);
    } catch (const batch::UsageError& error) {
      // What only the line shows, found before anything is computed: a grid that cannot be made.
      PrintUsageError(error);
      return 2;
    }
  });
}
