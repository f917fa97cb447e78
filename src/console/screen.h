// The 80x25 text screen: cells of CP866 bytes with a colour each, a cursor and a current colour.
// Everything the program shows is drawn here; the terminal presenter and the transcript only
// read it, and tests compare it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace console {

// The colours of the 16-colour DOS palette that the program's screens use, by their numbers
// there.
enum Colour : int {
  kBlack = 0,
  kGreen = 2,
  kRed = 4,
  kLightGrey = 7,
};

// Four bytes, so that a cell is written in one store: the run screen writes 3 500 a step.
struct alignas(4) Cell {
  uint8_t byte = ' ';
  uint8_t foreground = kLightGrey;
  uint8_t background = kBlack;
  uint8_t unused = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};
static_assert(sizeof(Cell) == 4 && std::is_trivially_copyable_v<Cell>);

class Screen;

// A drawing the screen is owed: its owner keeps the values and draws them when the screen
// settles (Screen::Defer). Drawing only what is seen lets the run screen skip the formatting
// of the thousands of steps between two frames.
class DeferredDrawing {
 public:
  // Draws onto `screen` what the owner holds now; the screen owes nothing meanwhile.
  virtual void Draw(Screen& screen) = 0;

 protected:
  ~DeferredDrawing() = default;
};

// Sees the screen's history: the transcript needs the rows that scroll away and the screen as
// it stood just before it is cleared.
class ScreenObserver {
 public:
  virtual ~ScreenObserver() = default;
  // Called just before the rows move up: row 1 of `screen` is the one that leaves.
  virtual void OnRowScrolledOff(const Screen& screen) = 0;
  virtual void OnBeforeClear(const Screen& screen) = 0;
};

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  using Row = std::array<Cell, kColumns>;

  Screen();

  // Fills every cell with a blank in the current colours; cursor to row 1, column 1.
  void Clear();
  // Colours of the 16-colour DOS palette, 0..15 (Colour names those the screens use).
  void SetColour(int foreground, int background);
  // Row 1..25, column 1..80; values outside are clamped. Column 81 is the place after a full
  // row, where the next byte wraps first.
  void Locate(int row, int column);
  // Puts the bytes at the cursor in the current colour. Every byte is stored as it is (control
  // bytes included: the presenter shows them as glyphs). Writing column 80 leaves the cursor at
  // column 81; the next byte wraps first, and a wrap below row 25 scrolls.
  void Write(std::string_view bytes);
  // Cursor to column 1 of the next row, scrolling at the bottom row. From column 81 (a row just
  // filled) it moves down one row, not two.
  void LineEnd();

  int row() const { return row_; }
  int column() const { return column_; }  // 1..81
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  const Cell& cell(int row, int column) const { return rows_[row - 1][column - 1]; }
  const Row& row_cells(int row) const { return rows_[row - 1]; }
  // The 80 bytes of a row, for tests and the transcript.
  std::string RowBytes(int row) const;
  // Counts the rows scrolled off since construction; lets a caller follow text that moved up.
  uint64_t scroll_count() const { return scroll_count_; }

  // At most one observer; nullptr removes it. The observer must outlive its registration.
  void set_observer(ScreenObserver* observer) { observer_ = observer; }

  // The screen is owed `drawing`: it is done at the next Settle, which comes by itself before any
  // change of the screen (writing, moving the cursor, colours, a clear) and before the observer
  // is told of a scroll or a clear, so what is drawn in the meantime lands in the same order as
  // if the drawing had been done now. Owing another drawing first settles the one owed. The
  // readers (cell, row_cells, …) do not settle: whatever shows the screen settles it first, as
  // the console does before every frame and at the end. A drawing must stay alive while it is
  // owed.
  void Defer(DeferredDrawing* drawing) {
    if (owed_.drawing != drawing) Settle();
    owed_.drawing = drawing;
  }
  // Does the drawing owed, if any.
  void Settle() {
    if (owed_.drawing != nullptr) SettleOwed();
  }

 private:
  // A copy of the screen owes nothing: the drawing belongs to the screen it was deferred on.
  struct OwedDrawing {
    DeferredDrawing* drawing = nullptr;
    OwedDrawing() = default;
    OwedDrawing(const OwedDrawing&) {}
    OwedDrawing& operator=(const OwedDrawing&) {
      drawing = nullptr;
      return *this;
    }
  };

  void SettleOwed();
  void ScrollUp();
  void NextRow();

  std::array<Row, kRows> rows_;
  int row_ = 1;
  int column_ = 1;
  uint8_t foreground_ = kLightGrey;
  uint8_t background_ = kBlack;
  uint64_t scroll_count_ = 0;
  ScreenObserver* observer_ = nullptr;
  OwedDrawing owed_;
};

}  // namespace console
