#include "console/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/console_fakes.h"

namespace console {
namespace {

TEST(ScreenTest, WritingColumn80LeavesTheCursorPastTheRowAndTheNextByteWraps) {
  Screen screen;
  screen.Locate(3, 75);
  screen.Write("abcdef");
  EXPECT_EQ(screen.row(), 3);
  EXPECT_EQ(screen.column(), 81);
  screen.Write("g");
  EXPECT_EQ(RowText(screen, 3), std::string(74, ' ') + "abcdef");
  EXPECT_EQ(RowText(screen, 4), "g");
  EXPECT_EQ(screen.column(), 2);
}

TEST(ScreenTest, LineEndAfterAFullRowMovesDownOneRowOnly) {
  Screen screen;
  screen.Write(std::string(80, 'x'));
  screen.LineEnd();
  EXPECT_EQ(screen.row(), 2);
  EXPECT_EQ(screen.column(), 1);
}

struct RecordingObserver : ScreenObserver {
  std::vector<std::string> scrolled;
  int clears = 0;
  void OnRowScrolledOff(const Screen& screen) override {
    std::string text;
    for (const Cell& cell : screen.row_cells(1)) text += static_cast<char>(cell.byte);
    scrolled.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
  }
  void OnBeforeClear(const Screen&) override { ++clears; }
};

TEST(ScreenTest, LineEndAndWrapAtTheBottomRowScrollUp) {
  Screen screen;
  RecordingObserver observer;
  screen.set_observer(&observer);
  for (int i = 1; i <= 25; ++i) {
    screen.Write("line " + std::to_string(i));
    if (i < 25) screen.LineEnd();
  }
  EXPECT_TRUE(observer.scrolled.empty());
  screen.LineEnd();
  EXPECT_EQ(observer.scrolled, std::vector<std::string>{"line 1"});
  EXPECT_EQ(RowText(screen, 1), "line 2");
  EXPECT_EQ(RowText(screen, 24), "line 25");
  EXPECT_EQ(screen.row(), 25);

  screen.Write(std::string(81, 'w'));  // wraps below row 25
  EXPECT_EQ(observer.scrolled.size(), 2u);
  EXPECT_EQ(RowText(screen, 24), std::string(80, 'w'));
  EXPECT_EQ(RowText(screen, 25), "w");
  EXPECT_EQ(screen.scroll_count(), 2u);
}

TEST(ScreenTest, CellsKeepTheirBytesAndColours) {
  Screen screen;
  screen.SetColour(4, 0);
  screen.Write(std::string("\x01\x80", 2));
  screen.SetColour(7, 1);
  screen.Write("z");
  EXPECT_EQ(screen.cell(1, 1), (Cell{0x01, 4, 0}));
  EXPECT_EQ(screen.cell(1, 2), (Cell{0x80, 4, 0}));
  EXPECT_EQ(screen.cell(1, 3), (Cell{'z', 7, 1}));
}

TEST(ScreenTest, LongAndShortWritesPutEveryByteInItsCellAcrossTheWrap) {
  for (const size_t length : {size_t{1}, size_t{7}, size_t{15}, size_t{16}, size_t{17}, size_t{31},
                              size_t{70}, size_t{100}}) {
    Screen screen;
    screen.SetColour(3, 5);
    screen.Locate(4, 50);
    std::string text;
    for (size_t k = 0; k < length; ++k) text.push_back(static_cast<char>('!' + k % 90));
    screen.Write(text);
    for (size_t k = 0; k < length; ++k) {
      const int row = 4 + static_cast<int>((49 + k) / 80);
      const int column = 1 + static_cast<int>((49 + k) % 80);
      ASSERT_EQ(screen.cell(row, column), (Cell{static_cast<uint8_t>(text[k]), 3, 5}))
          << length << " bytes, byte " << k;
    }
    EXPECT_EQ(screen.cell(4, 49), Cell{}) << "nothing before the cursor";
  }
}

TEST(ScreenTest, ClearTellsTheObserverFirstAndFillsWithTheCurrentBackground) {
  Screen screen;
  RecordingObserver observer;
  screen.set_observer(&observer);
  screen.Locate(10, 10);
  screen.SetColour(6, 1);
  screen.Clear();
  EXPECT_EQ(observer.clears, 1);
  EXPECT_EQ(screen.cell(25, 80), (Cell{' ', 6, 1}));
  EXPECT_EQ(screen.row(), 1);
  EXPECT_EQ(screen.column(), 1);
}

// Writes its mark in red at row 1, where a scroll or a clear would carry it away.
class MarkDrawing final : public DeferredDrawing {
 public:
  explicit MarkDrawing(std::string mark) : mark_(std::move(mark)) {}
  void Draw(Screen& screen) override {
    ++draws;
    screen.Locate(1, 1);
    screen.SetColour(kRed, kBlack);
    screen.Write(mark_);
  }
  int draws = 0;

 private:
  std::string mark_;
};

// Row 1 as the observer saw it at each clear.
struct ClearObserver : RecordingObserver {
  std::vector<std::string> cleared;
  void OnBeforeClear(const Screen& screen) override { cleared.push_back(RowText(screen, 1)); }
};

TEST(ScreenTest, AnOwedDrawingIsDoneBeforeTheNextChangeAsIfItHadBeenDoneAtOnce) {
  const struct {
    const char* name;
    std::function<void(Screen&)> change;
  } kChanges[] = {
      {"write", [](Screen& s) { s.Write("!"); }},
      {"write that scrolls", [](Screen& s) { s.Write(std::string(25 * 80, 'x')); }},
      {"locate", [](Screen& s) { s.Locate(3, 3); }},
      {"colour", [](Screen& s) { s.SetColour(kGreen, kBlack); }},
      {"line end", [](Screen& s) { s.LineEnd(); }},
      {"clear", [](Screen& s) { s.Clear(); }},
  };
  for (const auto& c : kChanges) {
    SCOPED_TRACE(c.name);
    Screen eager, lazy;
    ClearObserver eager_seen, lazy_seen;
    eager.set_observer(&eager_seen);
    lazy.set_observer(&lazy_seen);
    MarkDrawing eager_mark("owed"), lazy_mark("owed");

    eager_mark.Draw(eager);
    c.change(eager);
    lazy.Defer(&lazy_mark);
    c.change(lazy);

    EXPECT_EQ(lazy_mark.draws, 1);
    EXPECT_EQ(ScreenDifference(lazy, eager), "");
    EXPECT_EQ(lazy_seen.scrolled, eager_seen.scrolled);
    EXPECT_EQ(lazy_seen.cleared, eager_seen.cleared);
  }
}

TEST(ScreenTest, AnOwedDrawingWaitsForSettleAndIsDoneOnce) {
  Screen screen;
  MarkDrawing first("first"), second("second");
  screen.Defer(&first);
  screen.Defer(&first);               // owed still, not drawn twice
  EXPECT_EQ(RowText(screen, 1), "");  // reading does not settle
  const Screen copy = screen;         // a copy owes nothing

  screen.Defer(&second);  // owing another settles the first
  EXPECT_EQ(first.draws, 1);
  EXPECT_EQ(RowText(screen, 1), "first");
  screen.Settle();
  screen.Settle();
  EXPECT_EQ(second.draws, 1);
  EXPECT_EQ(RowText(screen, 1), "second");

  Screen settled_copy = copy;
  settled_copy.Settle();
  EXPECT_EQ(RowText(settled_copy, 1), "");
  EXPECT_EQ(first.draws + second.draws, 2);
}

}  // namespace
}  // namespace console
