// The signals that end a run — Ctrl+C, SIGTERM, a hang-up, SIGQUIT — have one handler for the
// whole program: it runs the cleanups that the parts of the program registered (the terminal
// given back, half-written files removed, a progress line blanked) and ends the process with
// status 128 + the signal's number. A step that must not be cut in the middle holds the signals
// meanwhile; a signal that came in the meantime acts as soon as they are let go.
#pragma once

#include <signal.h>

namespace console {

inline constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t FatalSignalSet();

// An async-signal-safe function. The handler runs the cleanups in the order they were added;
// adding one installs the handler if need be. A cleanup added twice runs once.
using SignalCleanup = void (*)();
void AddFatalSignalCleanup(SignalCleanup cleanup);

// Installs the handler and ignores SIGPIPE (a closed output is an error of the write, not a
// silent death). Other signals (SIGTSTP, SIGWINCH, SIGFPE) are left to their own handlers.
void InstallFatalSignalHandler();

// Runs the cleanups now; async-signal-safe, for the handler of another fatal signal (an
// arithmetic fault) before it ends the process.
void RunFatalSignalCleanups();

// While it lives, the fatal signals wait; they nest.
class FatalSignalsHeld {
 public:
  FatalSignalsHeld();
  ~FatalSignalsHeld();
  FatalSignalsHeld(const FatalSignalsHeld&) = delete;
  FatalSignalsHeld& operator=(const FatalSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace console
