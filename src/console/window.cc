// The terminal window: size, resize signal, the cursor below the screen.
#include "console/window.h"

#include <signal.h>
#include <sys/ioctl.h>

namespace console {
namespace {

volatile sig_atomic_t g_resized = 0;
struct sigaction g_previous_resize;
bool g_resize_installed = false;

void OnResize(int) { g_resized = 1; }

}  // namespace

WindowSize QueryWindowSize(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return {};
  return {size.ws_row, size.ws_col};
}

void InstallResizeHandler() {
  struct sigaction resize {};
  resize.sa_handler = OnResize;
  sigemptyset(&resize.sa_mask);
  // Reads of files and pipes go on; poll and nanosleep return early all the same.
  resize.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &resize, g_resize_installed ? nullptr : &g_previous_resize);
  g_resize_installed = true;
  g_resized = 0;
}

void RemoveResizeHandler() {
  if (!g_resize_installed) return;
  sigaction(SIGWINCH, &g_previous_resize, nullptr);
  g_resize_installed = false;
}

bool TakeWindowResize() {
  if (!g_resized) return false;
  g_resized = 0;
  return true;
}

CursorBelow::CursorBelow(int last_row) {
  auto add = [this](char c) { bytes_[size_++] = c; };
  add('\x1b');
  add('[');
  if (last_row > 1) {
    char digits[6];
    int count = 0;
    for (int row = last_row; row > 0 && count < 5; row /= 10) digits[count++] = '0' + row % 10;
    while (count > 0) add(digits[--count]);
    add(';');
    add('1');
  }
  add('H');
  if (last_row > 0) add('\n');
}

}  // namespace console
