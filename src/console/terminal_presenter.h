// Shows the screen on a terminal (standard output) with ANSI/VT sequences: only the cells that
// changed since the last frame are sent, each frame in one write, and the screen stays on the
// terminal after the program ends (no alternate screen).
#pragma once

#include <array>
#include <optional>
#include <string>

#include "console/display.h"
#include "console/screen.h"

namespace console {

// What the terminal shows after a frame.
struct TerminalFrame {
  std::array<Screen::Row, Screen::kRows> cells;
  int cursor_row = 1;
  int cursor_column = 1;

  static TerminalFrame Of(const Screen& screen);
};

// Appends the bytes that bring a terminal showing `previous` up to `screen`. previous == nullptr:
// what the terminal shows is unknown, so it is cleared and every cell drawn. Appends nothing when
// neither a cell nor the cursor changed. The frame assumes nothing of the terminal's colours or
// cursor before it; it ends with the cursor shown at the screen's cursor.
void RenderFrame(const TerminalFrame* previous, const Screen& screen, std::string& out);

class TerminalPresenter final : public Display {
 public:
  explicit TerminalPresenter(int fd = 1) : fd_(fd) {}

  void Show(const Screen& screen) override;
  void Bell() override;
  // The last frame, then colours reset and the cursor on the line below the screen, where the
  // shell's prompt follows.
  void Finish(const Screen& screen) override;

 private:
  int fd_;
  std::optional<TerminalFrame> shown_;
  std::string out_;  // kept between frames: a frame allocates nothing once it has grown
};

}  // namespace console
