// The console: screen, answer editing, pauses, beeps, and when the display is brought up to date.
#include "console/console.h"

#include <algorithm>

#include "console/answer_editor.h"

namespace console {
namespace {

constexpr auto kFrameInterval = std::chrono::milliseconds(33);

}  // namespace

Console::Console(Keyboard& keyboard, Display& display, Clock& clock)
    : keyboard_(keyboard), display_(display), clock_(clock) {}

std::optional<std::string> Console::ReadAnswer() {
  std::string answer;
  const int start_row = screen_.row();
  const int start_column = screen_.column();
  const uint64_t start_scrolls = screen_.scroll_count();
  Show();
  for (;;) {
    const size_t previous_length = answer.size();
    switch (ApplyKey(keyboard_.ReadKey(), answer)) {
      case AnswerEdit::kEntered:
        screen_.LineEnd();
        Show();
        return answer;
      case AnswerEdit::kEndOfInput:
        screen_.LineEnd();
        Show();
        return std::nullopt;
      case AnswerEdit::kTyped:
        screen_.Write(answer.substr(answer.size() - 1));
        break;
      case AnswerEdit::kErased:
        EchoAnswer(answer, start_row, start_column, start_scrolls, previous_length);
        break;
      case AnswerEdit::kUnchanged:
        break;  // showing again brings back a terminal that others used meanwhile (a stopped run)
    }
    Show();
  }
}

// Redraws the answer after an erase: the echo starts where the answer started (which has moved
// up if the screen scrolled meanwhile), the erased tail is blanked, and the cursor ends just
// after the answer.
void Console::EchoAnswer(const std::string& answer, int start_row, int start_column,
                         uint64_t start_scrolls, size_t previous_length) {
  const int row = std::max(1, start_row - static_cast<int>(screen_.scroll_count() - start_scrolls));
  screen_.Locate(row, start_column);
  screen_.Write(answer + std::string(previous_length - answer.size(), ' '));
  screen_.Locate(row, start_column);
  screen_.Write(answer);
}

void Console::Pause(double seconds) {
  Show();
  Clock::Duration left = clock_.Sleep(
      std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(seconds)));
  // A signal cut the wait short: a resized window or a continued run is drawn again at once.
  while (left > Clock::Duration::zero()) {
    Show();
    left = clock_.Sleep(left);
  }
}

void Console::Beep() {
  Show();
  display_.Bell();
}

void Console::Refresh() {
  if (clock_.Now() - last_frame_ >= kFrameInterval) Show();
}

void Console::Finish() {
  screen_.Settle();
  display_.Finish(screen_);
}

void Console::Show() {
  screen_.Settle();  // what is owed is drawn before anyone sees the screen
  display_.Show(screen_);
  last_frame_ = clock_.Now();
}

}  // namespace console
