// pipesurge: the pressure surge in a pipeline of segments, on an 80x25 text console.
// main chooses the platform pieces (terminal or pipes), runs the main sequence, and is the one
// place that turns a failure into the message on standard error and exit status 1. Its only
// arguments are --help and --version, answered before the folder is claimed; a run reads none.
#include <unistd.h>

#include <memory>
#include <string_view>

#include "console/console.h"
#include "console/error.h"
#include "console/fault_trap.h"
#include "console/fd_writer.h"
#include "console/piped_keyboard.h"
#include "console/terminal.h"
#include "console/terminal_keyboard.h"
#include "console/terminal_presenter.h"
#include "console/transcript.h"
#include "driver/program_help.h"
#include "driver/run.h"
#include "filesys/file_commit.h"
#include "filesys/file_source.h"
#include "model/model.h"

namespace {

int RunOnThisTerminal() {
  // The current folder is this run's alone from before the first segment file is read.
  const filesys::FolderLock folder = filesys::ClaimFolder("", "pipesurge");
  // Restores the terminal however the run ends: return, exception or signal.
  console::TerminalSession session;

  std::unique_ptr<console::Keyboard> keyboard;
  if (::isatty(STDIN_FILENO)) {
    keyboard = std::make_unique<console::TerminalKeyboard>(STDIN_FILENO);
  } else {
    keyboard = std::make_unique<console::PipedKeyboard>(STDIN_FILENO);
  }
  std::unique_ptr<console::TerminalPresenter> presenter;
  std::unique_ptr<console::Transcript> transcript;
  if (console::IsSmartTerminal(STDOUT_FILENO)) {
    presenter = std::make_unique<console::TerminalPresenter>(STDOUT_FILENO);
  } else {
    transcript = std::make_unique<console::Transcript>(STDOUT_FILENO);
  }
  console::Display& shown = presenter ? static_cast<console::Display&>(*presenter) : *transcript;

  console::SystemClock clock;
  console::Console console(*keyboard, shown, clock);
  // Each sees a screen's last state before it is cleared.
  console.screen().set_observer(presenter ? static_cast<console::ScreenObserver*>(presenter.get())
                                          : transcript.get());

  auto model = std::make_unique<pipesurge::Model>();
  filesys::FolderFiles files;  // the current folder
  console::EnableArithmeticTraps();
  int status = 0;
  try {
    status = driver::RunProgram(*model, files, console);
  } catch (const console::Error&) {
    // The last screen stays in view above the message; a display that cannot be written to
    // any more has nothing to keep.
    try {
      console.Finish();
    } catch (const console::Error&) {
    }
    throw;
  }
  // A run that returns has put its result files in place.
  try {
    console.Finish();
  } catch (const console::Error& error) {
    throw console::FailureAfterCommit(error, filesys::ShownFolder(""));
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr char kProgram[] = "pipesurge";
  const std::string_view first = argc == 2 ? argv[1] : "";
  if (first == "--help" || first == "-h") {
    return console::ReportFailures(kProgram, [] {
      console::PrintInformation(driver::kProgramHelp, "справку");
      return 0;
    });
  }
  if (first == "--version") {
    return console::ReportFailures(kProgram, [&] {
      console::PrintVersion(kProgram);
      return 0;
    });
  }
  return console::ReportFailures(kProgram, RunOnThisTerminal);
}
