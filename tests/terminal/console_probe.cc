// console_probe: draws known content through the console on the real terminal (or a transcript
// when standard output is not one), for the terminal tests to look at from outside.
//   console_probe colours  colour texts, Cyrillic, a control byte; a frame changing one cell;
//                          one answer, then the answer and its length on the screen
//   console_probe pages    lines that scroll, an answer, a clear, a last screen
//   console_probe wait     asks for answers until a signal ends it
//   console_probe window   every cell of the screen written, an answer on row 12, then a pause
//                          until a signal ends it
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "console/clock.h"
#include "console/console.h"
#include "console/error.h"
#include "console/piped_keyboard.h"
#include "console/terminal.h"
#include "console/terminal_keyboard.h"
#include "console/terminal_presenter.h"
#include "console/transcript.h"

namespace {

using console::Console;
using console::Screen;

// "Привет, мир" in CP866.
constexpr std::string_view kHello = "\x8F\xE0\xA8\xA2\xA5\xE2, \xAC\xA8\xE0";

void Colours(Console& console) {
  Screen& screen = console.screen();
  screen.Clear();
  screen.Locate(2, 3);
  screen.SetColour(4, 0);
  screen.Write("RED");
  screen.SetColour(1, 0);
  screen.Write(" BLUE");
  screen.SetColour(6, 0);
  screen.Write(" BROWN");
  screen.SetColour(14, 1);
  screen.Write(" YELLOW");
  screen.SetColour(7, 0);
  screen.Locate(4, 3);
  screen.Write(kHello);
  screen.Locate(5, 3);
  screen.Write("smile \x01 end");
  console.Pause(0);  // the first frame
  screen.Locate(7, 3);
  screen.SetColour(2, 0);
  screen.Write("Z");
  console.Pause(0);  // a frame of one cell
  screen.SetColour(7, 0);
  screen.Locate(9, 1);
  screen.Write("answer? ");
  const std::string answer = console.ReadAnswer().value_or("(end of input)");
  screen.Locate(1, 1);
  screen.Write("*");
  console.Pause(0);
  screen.Locate(19, 1);
  screen.Write("LENGTH=" + std::to_string(answer.size()));
  screen.Locate(20, 1);
  screen.Write("ANSWER=[" + answer + "]");  // a long answer wraps over the rows below
}

void Pages(Console& console) {
  Screen& screen = console.screen();
  screen.Clear();
  for (int i = 1; i <= 27; ++i) {
    screen.SetColour(i == 1 ? 4 : 7, 0);
    screen.Write("line " + std::to_string(i));
    if (i == 1) screen.Write(" \x01 " + std::string(kHello));
    screen.LineEnd();
  }
  screen.Write("answer? ");
  console.ReadAnswer();
  console.Beep();
  screen.Clear();
  screen.Locate(12, 3);
  screen.Write("done");
}

// Row r, column c holds the digit c % 10, after the row's number and a colon: a window that
// shows what fits gives each row's start, a terminal that wraps or scrolls mixes them up.
void Window(Console& console) {
  Screen& screen = console.screen();
  screen.Clear();
  for (int r = 1; r <= Screen::kRows; ++r) {
    std::string row(Screen::kColumns, ':');
    row[0] = static_cast<char>('0' + r / 10);
    row[1] = static_cast<char>('0' + r % 10);
    for (int c = 4; c <= Screen::kColumns; ++c) row[c - 1] = static_cast<char>('0' + c % 10);
    screen.Locate(r, 1);
    screen.Write(row);
  }
  screen.Locate(12, 1);
  screen.Write("answer? ");
  console.ReadAnswer();
  console.Pause(600);
}

void Wait(Console& console) {
  console.screen().Clear();
  console.screen().Write("WAITING");
  console.screen().LineEnd();
  for (;;) console.ReadAnswer();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode != "colours" && mode != "pages" && mode != "wait" && mode != "window") {
    std::fprintf(stderr, "usage: console_probe colours|pages|wait|window\n");
    return 2;
  }
  console::TerminalSession session;
  try {
    std::unique_ptr<console::Keyboard> keyboard;
    if (isatty(0)) {
      keyboard = std::make_unique<console::TerminalKeyboard>(0);
    } else {
      keyboard = std::make_unique<console::PipedKeyboard>(0);
    }
    console::TerminalPresenter presenter(1);
    console::Transcript transcript(1);
    const bool smart = console::IsSmartTerminal(1);
    console::SystemClock clock;
    Console console(*keyboard, smart ? static_cast<console::Display&>(presenter) : transcript,
                    clock);
    console.screen().set_observer(smart ? static_cast<console::ScreenObserver*>(&presenter)
                                        : &transcript);
    if (mode == "colours") Colours(console);
    if (mode == "pages") Pages(console);
    if (mode == "wait") Wait(console);
    if (mode == "window") Window(console);
    console.Finish();
    console.screen().set_observer(nullptr);
  } catch (const console::Error& error) {
    session.Restore();
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
