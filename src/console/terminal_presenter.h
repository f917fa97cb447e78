// Shows the screen on a terminal (standard output) with ANSI/VT sequences: only the cells that
// changed since the last frame are sent, each frame in one write, and the screen stays on the
// terminal after the program ends (no alternate screen). The screen sits at the window's top
// left; a window smaller than the screen shows what fits, and a line at its bottom says so.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "console/display.h"
#include "console/screen.h"
#include "console/window.h"

namespace console {

// What the terminal shows after a frame.
struct TerminalFrame {
  std::array<Screen::Row, Screen::kRows> cells;
  int cursor_row = 1;
  int cursor_column = 1;
  WindowSize window;    // the window the frame was drawn for
  bool notice = false;  // the window's line about a window too small is shown

  static TerminalFrame Of(const Screen& screen, WindowSize window = {}, bool notice = false);
};

// Appends the bytes that bring a terminal showing `previous` up to `screen`. previous == nullptr:
// what the terminal shows is unknown, so it is cleared and every cell drawn. Appends nothing when
// neither a cell nor the cursor changed. The frame assumes nothing of the terminal's colours or
// cursor before it; it ends with the cursor shown at the screen's cursor (kept inside the part
// of the screen the window shows).
//
// Nothing is drawn beyond the window, so the terminal never wraps or scrolls: of a window smaller
// than 80x25 the screen fills what it can, and when `notice` is true the window's line below it
// (its bottom line, row 26 at most) says that the window is too small. A frame for another
// window or notice than `previous` is drawn whole.
void RenderFrame(const TerminalFrame* previous, const Screen& screen, WindowSize window,
                 bool notice, std::string& out);
// For an 80x25 window.
void RenderFrame(const TerminalFrame* previous, const Screen& screen, std::string& out);

// The last terminal row that shows something of the frame, which the shell's prompt must not
// overwrite: the notice, or, on a window taller than the screen, the screen's last row (the
// prompt goes below the whole screen, as the window has room for it); otherwise the last row
// that is not blank (0 when none is).
int LastRowInUse(const TerminalFrame& frame);

// Also the screen's observer: the last state of a screen reaches the terminal before the screen
// is cleared, however recent the frame before it (as in the transcript, a screen with nothing on
// it is not shown), and no row leaves the screen by scrolling before a frame has shown it, so
// text that scrolls faster than the frames (the loading echo) is still seen line by line.
class TerminalPresenter final : public Display, public ScreenObserver {
 public:
  explicit TerminalPresenter(int fd = 1) : fd_(fd) {}

  void Show(const Screen& screen) override;
  void Bell() override;
  // The last frame, without the notice of a small window, then colours reset and the cursor on
  // column 1 of the row below the last row in use, where the shell's prompt follows.
  void Finish(const Screen& screen) override;

  void OnRowScrolledOff(const Screen& screen) override;
  void OnBeforeClear(const Screen& screen) override;

 private:
  // Renders the frame into out_; false when nothing changed.
  bool Render(const Screen& screen, bool notice);

  int fd_;
  std::optional<WindowSize> window_;  // known after the first frame; asked again on a resize
  std::optional<TerminalFrame> shown_;
  uint64_t shown_scroll_count_ = 0;  // the screen's scroll count when shown_ was sent
  std::string out_;  // kept between frames: a frame allocates nothing once it has grown
};

}  // namespace console
