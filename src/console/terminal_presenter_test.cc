/*
 * Checks the bytes the renderer appends to a string, with no terminal involved. The tests paint a
 * Screen and, where a later frame is wanted, take a TerminalFrame of it first, as that copies the
 * cells and makes later writes count as changes. Exact byte strings pin down moves and colours;
 * where only the glyphs matter, the escape sequences are stripped before comparing. The last test
 * gives stored frames other windows to see which row counts as the last in use.
 */
#include "console/terminal_presenter.h"

#include <gtest/gtest.h>

#include <string>

#include "console/cp866.h"

namespace console {
namespace {

std::string Frame(const TerminalFrame* previous, const Screen& screen) {
  std::string out;
  RenderFrame(previous, screen, out);
  return out;
}

// The text a terminal would print: the bytes outside the escape sequences.
std::string Printed(const std::string& bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\x1b') {
      text += bytes[i];
      continue;
    }
    // Lands on the first byte after the bracket; the scan below stops on the final byte (0x40 to
    // 0x7E) and the for loop steps over it. In ESC [3;5HZ it goes from 3 to H, and Z is the next
    // byte kept. Only sequences that open with ESC [ are handled.
    i += 2;  // ESC [
    while (i < bytes.size() && (bytes[i] < 0x40 || bytes[i] > 0x7E)) ++i;
  }
  return text;
}

TEST(RenderFrameTest, FirstFrameClearsAndDrawsEveryCellAsItsGlyph) {
  Screen screen;
  screen.SetColour(14, 1);
  // Carriage return, line feed and bell are stored as glyph cells here, not obeyed, so the nine
  // bytes fill columns 1 to 9 and leave the cursor on column 10.
  screen.Write("\x01\x7F\x1B\r\n\x07\x80\xEF\xB0");  // control bytes, А я and a shade
  const std::string out = Frame(nullptr, screen);
  EXPECT_EQ(out.rfind("\x1b[?25l\x1b[0m\x1b[H\x1b[2J", 0), 0u);

  std::string expected;
  for (int r = 1; r <= Screen::kRows; ++r) expected += Cp866ToUtf8(screen.RowBytes(r));
  EXPECT_EQ(Printed(out), expected);
  EXPECT_NE(expected.find("☺⌂←♪◙•Ая░"), std::string::npos);
  for (char byte : Printed(out)) {
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and pass
    // for control bytes.
    EXPECT_FALSE(static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F) << int{byte};
  }
  // Ends with the cursor placed and shown: row 1, column 10.
  EXPECT_TRUE(out.ends_with("\x1b[1;10H\x1b[?25h"));
}

TEST(RenderFrameTest, DosColoursMapToAnsiColours) {
  // DOS: black blue green cyan red magenta brown grey, then the bright ones.
  const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int dos = 0; dos < 16; ++dos) {
    Screen screen;
    const TerminalFrame blank = TerminalFrame::Of(screen);
    // Pairing each foreground with 15 minus itself covers all 16 colours on both sides in 16
    // rounds. DOS 1 on 14 gives 34;103: 30 + 4 and 100 + 3.
    const int background = 15 - dos;
    screen.SetColour(dos, background);
    screen.Write("x");
    const std::string sgr = "\x1b[" + std::to_string((dos < 8 ? 30 : 90) + ansi[dos % 8]) + ";" +
                            std::to_string((background < 8 ? 40 : 100) + ansi[background % 8]) +
                            "mx";
    EXPECT_NE(Frame(&blank, screen).find(sgr), std::string::npos) << "DOS colour " << dos;
  }
}

TEST(RenderFrameTest, LaterFramesSendOnlyTheChangedCells) {
  Screen screen;
  screen.SetColour(7, 0);
  screen.Write("first row of text");
  const TerminalFrame shown = TerminalFrame::Of(screen);

  struct Case {
    const char* name;
    void (*change)(Screen&);
    const char* bytes;
  } cases[] = {
      {"OneCell",
       [](Screen& s) {
         s.Locate(3, 5);
         s.SetColour(2, 0);
         s.Write("Z");
       },
       "\x1b[?25l\x1b[3;5H\x1b[32;40mZ\x1b[3;6H\x1b[?25h"},
      // Unchanged cells between runs are skipped with a forward move; a colour is sent once, and
      // only the part of it that changes.
      {"TwoRunsOnARow",
       [](Screen& s) {
         s.Locate(1, 1);
         s.Write("F");
         // F leaves the cursor on column 2, so column 4 is 2 forward; S leaves it on 5, so column
         // 15 is 10 forward.
         s.Locate(1, 4);
         s.Write("S");
         s.Locate(1, 15);
         s.SetColour(7, 4);
         s.Write("XY");
       },
       "\x1b[?25l\x1b[H\x1b[37;40mF\x1b[2CS\x1b[10C\x1b[41mXY\x1b[1;17H\x1b[?25h"},
      // After column 80 only an absolute move is safe; an equal colour is not sent again.
      {"RowEndAndNextRow",
       [](Screen& s) {
         s.SetColour(4, 0);
         s.Locate(5, 80);
         s.Write("ab");
       },
       "\x1b[?25l\x1b[5;80H\x1b[31;40ma\x1b[6;1Hb\x1b[6;2H\x1b[?25h"},
      {"BlankOnANewBackground",
       [](Screen& s) {
         s.SetColour(7, 1);
         s.Locate(2, 2);
         s.Write(" ");
         s.SetColour(7, 0);
         // This blank equals the cell already shown, so no bytes go out for it.
         s.Write(" ");
         s.Locate(1, 18);
       },
       "\x1b[?25l\x1b[2;2H\x1b[37;44m \x1b[1;18H\x1b[?25h"},
      {"CursorOnly", [](Screen& s) { s.Locate(25, 81); }, "\x1b[?25l\x1b[25;80H\x1b[?25h"},
      {"Nothing", [](Screen&) {}, ""},
  };
  for (const Case& c : cases) {
    // A fresh copy per case keeps one case's changes out of the next.
    Screen next = screen;
    c.change(next);
    EXPECT_EQ(Frame(&shown, next), c.bytes) << c.name;
  }
}

TEST(RenderFrameTest, ASmallWindowGetsWhatFitsAndTheNotice) {
  Screen screen;
  for (int r = 1; r <= Screen::kRows; ++r) {
    screen.Locate(r, 1);
    screen.Write(std::string(Screen::kColumns, static_cast<char>('A' + r)));
  }
  // With the notice on row 20, 19 rows and 60 columns are drawn, so this cursor is cut to 19;60.
  screen.Locate(25, 81);
  std::string out;
  RenderFrame(nullptr, screen, WindowSize{20, 60}, true, out);
  std::string expected;
  for (int r = 1; r <= 19; ++r) expected += std::string(60, static_cast<char>('A' + r));
  expected += "Экран 80×25 не помещается в окне 60×20: видна только часть";
  EXPECT_EQ(Printed(out), expected);
  EXPECT_TRUE(out.ends_with("\x1b[19;60H\x1b[?25h")) << "the cursor where the window shows it";

  // The same window again: only what changed, and nothing outside the window.
  const TerminalFrame shown = TerminalFrame::Of(screen, WindowSize{20, 60}, true);
  screen.Locate(5, 59);
  // Only x and y fit, in columns 59 and 60; z falls on column 61.
  screen.Write("xyz");
  screen.Locate(22, 1);
  screen.Write("hidden");
  out.clear();
  RenderFrame(&shown, screen, WindowSize{20, 60}, true, out);
  EXPECT_EQ(Printed(out), "xy");
  // Another size, or the notice gone, draws it all again.
  out.clear();
  // Without the notice row 20 belongs to the screen again, hence 20 rows of 60 one-byte letters.
  RenderFrame(&shown, screen, WindowSize{20, 60}, false, out);
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(Printed(out).size(), 20u * 60u);
}

TEST(LastRowInUseTest, ThePromptGoesBelowWhatTheWindowShows) {
  Screen screen;
  const TerminalFrame empty = TerminalFrame::Of(screen);
  screen.Locate(12, 3);
  screen.Write("done");
  const TerminalFrame done = TerminalFrame::Of(screen);
  screen.SetColour(7, 1);
  screen.Locate(18, 1);
  screen.Write(" ");  // a blank on blue shows
  screen.SetColour(7, 0);
  screen.Locate(21, 61);
  // Starts at column 61, so a 60-column window finds row 21 blank and the answer falls back to the
  // blue cell on row 18.
  screen.Write("beyond 60 columns");
  const TerminalFrame blue = TerminalFrame::Of(screen);
  screen.Locate(25, 1);
  screen.Write("last");
  const TerminalFrame full = TerminalFrame::Of(screen);
  struct Case {
    const char* name;
    TerminalFrame frame;
    WindowSize window;
    bool notice;
    int last_row;
  } cases[] = {
      {"empty", empty, {25, 80}, false, 0},
      {"row 12", done, {25, 80}, false, 12},
      {"blank on a colour", blue, {25, 80}, false, 21},
      {"text beyond the window", blue, {24, 60}, false, 18},
      {"the last row", full, {25, 80}, false, 25},
      {"a taller window", done, {30, 80}, false, 25},
      {"the notice", done, {20, 60}, true, 20},
      {"the notice below the screen", done, {40, 60}, true, 26},
  };
  for (Case& c : cases) {
    // LastRowInUse derives its layout from these two fields, so one set of cells can be tried
    // against several windows.
    c.frame.window = c.window;
    c.frame.notice = c.notice;
    EXPECT_EQ(LastRowInUse(c.frame), c.last_row) << c.name;
  }
}

}  // namespace
}  // namespace console
