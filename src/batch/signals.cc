// Ending on a signal.
#include "batch/signals.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "batch/progress_bar.h"
#include "console/file_system.h"

namespace batch {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile sig_atomic_t progress_shown = 0;
volatile pid_t children[kMaxNotedChildren] = {};
const char* blank_line = nullptr;  // set before the handlers are installed

void OnFatalSignal(int signal_number) {
  for (int k = 0; k < kMaxNotedChildren; ++k) {
    if (children[k] > 0) ::kill(children[k], SIGTERM);
  }
  if (progress_shown && blank_line != nullptr) {
    ssize_t ignored = ::write(STDERR_FILENO, blank_line, std::strlen(blank_line));
    (void)ignored;
  }
  console::RemovePendingTemporaryFiles();
  ::_exit(128 + signal_number);
}

}  // namespace

void InstallSignalHandling() {
  blank_line = BlankProgressLine();
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);

  struct sigaction fatal {};
  fatal.sa_handler = OnFatalSignal;
  sigemptyset(&fatal.sa_mask);
  for (const int s : kSignals) sigaddset(&fatal.sa_mask, s);
  for (const int s : kSignals) ::sigaction(s, &fatal, nullptr);
}

void NoteProgressLineShown(bool shown) { progress_shown = shown; }

void NoteChildStarted(pid_t pid) {
  for (int k = 0; k < kMaxNotedChildren; ++k) {
    if (children[k] == 0) {
      children[k] = pid;
      return;
    }
  }
}

void NoteChildEnded(pid_t pid) {
  for (int k = 0; k < kMaxNotedChildren; ++k) {
    if (children[k] == pid) children[k] = 0;
  }
}

}  // namespace batch
