// The terminal the program runs in: raw keyboard mode for the run, and the terminal given back
// as it was at every exit — normal end, error, Ctrl+C, SIGTERM, a hang-up.
#pragma once

namespace console {

// True when fd is a terminal that understands escape sequences: isatty and TERM set and not
// "dumb". Chooses the terminal presenter over the transcript.
bool IsSmartTerminal(int fd);

// While it lives: SIGPIPE is ignored (a closed output is an error of the write, not a silent
// death); if input_fd is a terminal it is in raw mode (no line editing, no echo; Ctrl+C still
// raises SIGINT); SIGINT, SIGTERM, SIGHUP and SIGQUIT restore the terminal and end the process
// with status 128 + the signal's number (130, 143, 129, 131). The terminal is restored — saved
// modes, colours reset and the cursor shown, on output_fd only if it is a smart terminal — when
// the session ends, at exit() and from those signals. At most one session at a time.
class TerminalSession {
 public:
  // Also has SIGWINCH noted while it lives (see window.h).
  explicit TerminalSession(int input_fd = 0, int output_fd = 1);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  bool raw() const;  // the input is a terminal in raw mode
  // Gives the terminal back now, before an error message is written; the session then has
  // nothing left to restore.
  void Restore();
};

// Restores the terminal as the session found it; async-signal-safe, for the handler of another
// fatal signal (an arithmetic fault) to call before it ends the process. Does nothing without a
// session or when the terminal is already restored.
void RestoreTerminalFromSignal();

// The presenter tells whether its screen is on the terminal with the cursor somewhere inside
// it, and the terminal row it is drawn down to: a restore then also moves the cursor below it
// (see CursorBelow), where a message or the shell's prompt can follow. Async-signal-safe.
void NoteScreenOnTerminal(bool on, int last_row = 25);

// True once after a stopped run (Ctrl+Z) has continued: what the terminal shows is unknown, so
// the presenter draws the whole screen again.
bool TakeRedrawRequest();

}  // namespace console
