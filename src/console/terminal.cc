// Terminal session: raw mode, and the restore that every way out of the program runs.
#include "console/terminal.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include "console/file_system.h"
#include "console/window.h"

namespace console {
namespace {

// The session's state lives in plain statics: the signal handlers read it.
volatile sig_atomic_t g_active = 0;  // a session is there and the terminal not restored
volatile sig_atomic_t g_raw = 0;     // the input terminal is in raw mode
volatile sig_atomic_t g_smart_output = 0;
volatile sig_atomic_t g_screen_on = 0;
volatile sig_atomic_t g_screen_last_row = 25;  // the terminal row the screen is drawn down to
int g_input_fd = -1;
int g_output_fd = -1;
termios g_saved{};
termios g_raw_modes{};                      // set again when a stopped run continues
volatile sig_atomic_t g_redraw_needed = 0;  // the terminal was used by others meanwhile

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_previous[std::size(kSignals)];
struct sigaction g_previous_pipe;
struct sigaction g_previous_stop;
bool g_atexit_registered = false;

void WriteRaw(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// Colours off; below the screen if it is drawn (a prompt or message must not land inside it);
// the cursor visible.
void WriteScreenLeft() {
  WriteRaw(g_output_fd, "\x1b[0m");
  if (g_screen_on) WriteRaw(g_output_fd, CursorBelow(g_screen_last_row).bytes());
  WriteRaw(g_output_fd, "\x1b[?25h");
}

// Async-signal-safe: write, tcsetattr and sig_atomic_t flags only.
void Restore() {
  if (!g_active) return;
  g_active = 0;
  const int saved_errno = errno;
  if (g_smart_output) {
    WriteScreenLeft();
    g_screen_on = 0;
  }
  if (g_raw) tcsetattr(g_input_fd, TCSANOW, &g_saved);
  g_raw = 0;
  errno = saved_errno;
}

void InstallStopHandler(struct sigaction* previous);

// Ctrl+Z: the shell gets its terminal back as it was while the run is stopped; when the run
// continues, raw mode returns and the next frame draws the whole screen again.
void OnStop(int) {
  const int saved_errno = errno;
  const bool active = g_active;
  if (active && g_smart_output) WriteScreenLeft();
  if (active && g_raw) tcsetattr(g_input_fd, TCSANOW, &g_saved);

  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT

  InstallStopHandler(nullptr);
  if (active && g_raw) tcsetattr(g_input_fd, TCSANOW, &g_raw_modes);
  g_redraw_needed = 1;
  errno = saved_errno;
}

void InstallStopHandler(struct sigaction* previous) {
  struct sigaction stop {};
  stop.sa_handler = OnStop;
  sigemptyset(&stop.sa_mask);
  for (int s : kSignals) sigaddset(&stop.sa_mask, s);
  sigaction(SIGTSTP, &stop, previous);
}

void OnFatalSignal(int signal_number) {
  Restore();
  RemovePendingTemporaryFiles();  // an interrupted run leaves the old result files as they were
  _exit(128 + signal_number);
}

// Outside a handler: a signal arriving meanwhile waits until the restore is complete, so it
// never finds a half-restored terminal that it takes for a restored one.
void RestoreWithSignalsBlocked() {
  sigset_t fatal, previous;
  sigemptyset(&fatal);
  for (int s : kSignals) sigaddset(&fatal, s);
  sigprocmask(SIG_BLOCK, &fatal, &previous);
  Restore();
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void RestoreAtExit() { RestoreWithSignalsBlocked(); }

}  // namespace

bool IsSmartTerminal(int fd) {
  if (!isatty(fd)) return false;
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

TerminalSession::TerminalSession(int input_fd, int output_fd) {
  g_input_fd = input_fd;
  g_output_fd = output_fd;
  g_smart_output = IsSmartTerminal(output_fd);
  g_screen_on = 0;
  g_raw = 0;

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &g_previous_pipe);

  struct sigaction fatal {};
  fatal.sa_handler = OnFatalSignal;
  sigemptyset(&fatal.sa_mask);
  for (int s : kSignals) sigaddset(&fatal.sa_mask, s);  // one restore, not one inside another
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &fatal, &g_previous[i]);
  if (!g_atexit_registered) std::atexit(RestoreAtExit);
  g_atexit_registered = true;

  if (isatty(input_fd) && tcgetattr(input_fd, &g_saved) == 0) {
    termios raw = g_saved;
    // ISIG stays: Ctrl+C is the operator's way to stop a run. OPOST stays: messages written
    // after the screen keep their line ends.
    raw.c_lflag &= ~(ICANON | ECHO | IEXTEN);
    raw.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    // read() returns as soon as a byte is there; poll() does the waiting.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // TCSANOW: bytes typed ahead of the first question are kept.
    g_raw = tcsetattr(input_fd, TCSANOW, &raw) == 0;
    g_raw_modes = raw;
  }
  InstallStopHandler(&g_previous_stop);
  InstallResizeHandler();
  g_active = 1;
}

TerminalSession::~TerminalSession() {
  RestoreWithSignalsBlocked();
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
  sigaction(SIGPIPE, &g_previous_pipe, nullptr);
  sigaction(SIGTSTP, &g_previous_stop, nullptr);
  RemoveResizeHandler();
}

bool TerminalSession::raw() const { return g_raw != 0; }

void TerminalSession::Restore() { RestoreWithSignalsBlocked(); }

void RestoreTerminalFromSignal() { Restore(); }

void NoteScreenOnTerminal(bool on, int last_row) {
  g_screen_last_row = last_row;
  g_screen_on = on;
}

bool TakeRedrawRequest() {
  if (!g_redraw_needed) return false;
  g_redraw_needed = 0;
  return true;
}

}  // namespace console
