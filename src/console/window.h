// The terminal window the screen is shown in: its size, the operator changing it (SIGWINCH),
// and the way out below a drawn screen that keeps the screen's rows where they are.
#pragma once

#include <cstddef>
#include <string_view>

namespace console {

struct WindowSize {
  int rows = 25;
  int columns = 80;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// The size of the terminal on fd (ioctl TIOCGWINSZ); 80x25 when it cannot say.
WindowSize QueryWindowSize(int fd);

// While installed, SIGWINCH only notes that the window changed; the presenter redraws at its
// next frame. Interrupted waits (a pause, the keyboard) return early so that the frame comes at
// once. Installed by the terminal session.
void InstallResizeHandler();
void RemoveResizeHandler();

// True once after the window has changed size.
bool TakeWindowResize();

// The bytes that take the cursor out of a screen drawn down to terminal row last_row: column 1
// of the row below it, reached by a line feed from last_row, which scrolls the window only when
// last_row is its bottom row. last_row 0 (nothing drawn): row 1. Async-signal-safe.
class CursorBelow {
 public:
  explicit CursorBelow(int last_row);
  std::string_view bytes() const { return {bytes_, size_}; }

 private:
  char bytes_[16];
  size_t size_ = 0;
};

}  // namespace console
