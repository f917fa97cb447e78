// The console the program's procedures draw on and ask through: the screen, keyboard line input
// with echo and editing, pauses and beeps. It decides when the display is brought up to date:
// at once while the operator types, before a pause and at the end; at most about 30 times a
// second while the program computes. A drawing the screen is owed (Screen::Defer) is done
// before each of these.
#pragma once

#include <optional>
#include <string>

#include "console/clock.h"
#include "console/display.h"
#include "console/keyboard.h"
#include "console/screen.h"

namespace console {

class Console {
 public:
  // The keyboard, display and clock must outlive the console.
  Console(Keyboard& keyboard, Display& display, Clock& clock);

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }

  // Reads one answer at the cursor, echoing it: Backspace and the Left arrow erase the last
  // character, Esc the whole answer, Enter ends it; characters beyond 255 are ignored. Then the
  // cursor moves to column 1 of the next row. Nothing when the input ends before Enter: the
  // question got no answer.
  std::optional<std::string> ReadAnswer();

  // Shows the screen and waits; a signal that cuts the wait short (a resized window) shows it
  // again at once, and the wait goes on.
  void Pause(double seconds);
  void Beep();
  // While computing: shows the screen if the last frame is older than a thirtieth of a second.
  void Refresh();
  // At the end of the run, however it ends.
  void Finish();

 private:
  void Show();
  void EchoAnswer(const std::string& answer, int start_row, int start_column,
                  uint64_t start_scrolls, size_t previous_length);

  Screen screen_;
  Keyboard& keyboard_;
  Display& display_;
  Clock& clock_;
  Clock::TimePoint last_frame_{};
};

}  // namespace console
