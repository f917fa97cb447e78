// The one handler of the signals that end a run.
#include "console/fatal_signals.h"

#include <unistd.h>

#include <csignal>

namespace console {
namespace {

constexpr int kMaxCleanups = 8;
SignalCleanup cleanups[kMaxCleanups] = {};
volatile sig_atomic_t cleanup_count = 0;
bool installed = false;

void OnFatalSignal(int signal_number) {
  RunFatalSignalCleanups();
  ::_exit(128 + signal_number);
}

}  // namespace

sigset_t FatalSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : kFatalSignals) sigaddset(&set, s);
  return set;
}

void InstallFatalSignalHandler() {
  if (installed) return;
  installed = true;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);

  struct sigaction fatal {};
  fatal.sa_handler = OnFatalSignal;
  fatal.sa_mask = FatalSignalSet();  // one cleanup, not one inside another
  for (const int s : kFatalSignals) ::sigaction(s, &fatal, nullptr);
}

void AddFatalSignalCleanup(SignalCleanup cleanup) {
  InstallFatalSignalHandler();
  FatalSignalsHeld held;
  for (int k = 0; k < cleanup_count; ++k) {
    if (cleanups[k] == cleanup) return;
  }
  if (cleanup_count == kMaxCleanups) return;  // a fault of the program's own making
  cleanups[cleanup_count] = cleanup;
  cleanup_count = cleanup_count + 1;
}

void RunFatalSignalCleanups() {
  for (int k = 0; k < cleanup_count; ++k) cleanups[k]();
}

FatalSignalsHeld::FatalSignalsHeld() {
  const sigset_t fatal = FatalSignalSet();
  ::sigprocmask(SIG_BLOCK, &fatal, &previous_);
}

FatalSignalsHeld::~FatalSignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace console
