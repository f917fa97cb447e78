// Terminal presenter: frame differences as cursor moves, SGR colours and UTF-8 glyphs.
#include "console/terminal_presenter.h"

#include <algorithm>
#include <charconv>

#include "console/cp866.h"
#include "console/fd_writer.h"
#include "console/terminal.h"

namespace console {
namespace {

// The DOS palette counts blue, green, cyan, red, magenta, brown; ANSI counts red, green, yellow
// (brown), blue, magenta, cyan.
constexpr std::array<int, 8> kAnsiOfDos = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(std::string& out, int value) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void AppendColour(std::string& out, int dos, int normal_base, int bright_base) {
  AppendNumber(out, (dos < 8 ? normal_base : bright_base) + kAnsiOfDos[dos & 7]);
}

void AppendCursorTo(std::string& out, int row, int column) {
  out += "\x1b[";
  if (row != 1 || column != 1) {
    AppendNumber(out, row);
    out += ';';
    AppendNumber(out, column);
  }
  out += 'H';
}

// Emits runs of changed cells, moving the cursor over the unchanged ones and setting colours
// only where they change.
class FrameWriter {
 public:
  explicit FrameWriter(std::string& out) : out_(out) {}

  void Cell(int row, int column, const console::Cell& cell) {
    if (row != row_ || column != column_) {
      if (row == row_ && column > column_) {
        out_ += "\x1b[";
        if (column - column_ > 1) AppendNumber(out_, column - column_);
        out_ += 'C';
      } else {
        AppendCursorTo(out_, row, column);
      }
    }
    if (cell.foreground != foreground_ || cell.background != background_) {
      out_ += "\x1b[";
      if (cell.foreground != foreground_) AppendColour(out_, cell.foreground, 30, 90);
      if (cell.foreground != foreground_ && cell.background != background_) out_ += ';';
      if (cell.background != background_) AppendColour(out_, cell.background, 40, 100);
      out_ += 'm';
      foreground_ = cell.foreground;
      background_ = cell.background;
    }
    out_ += Cp866Glyph(cell.byte);
    // After column 80 a terminal holds the cursor at the margin, waiting to wrap: only an
    // absolute move is safe from there.
    row_ = column < Screen::kColumns ? row : 0;
    column_ = column + 1;
  }

 private:
  std::string& out_;
  int row_ = 0;  // where the terminal's cursor is; 0: not known
  int column_ = 0;
  int foreground_ = -1;  // the terminal's colours; -1: not known
  int background_ = -1;
};

}  // namespace

TerminalFrame TerminalFrame::Of(const Screen& screen) {
  TerminalFrame frame;
  for (int r = 1; r <= Screen::kRows; ++r) frame.cells[r - 1] = screen.row_cells(r);
  frame.cursor_row = screen.row();
  frame.cursor_column = std::min(screen.column(), Screen::kColumns);
  return frame;
}

void RenderFrame(const TerminalFrame* previous, const Screen& screen, std::string& out) {
  const size_t start = out.size();
  out += "\x1b[?25l";
  if (previous == nullptr) out += "\x1b[0m\x1b[H\x1b[2J";
  bool changed = previous == nullptr;
  FrameWriter writer(out);
  for (int r = 1; r <= Screen::kRows; ++r) {
    const Screen::Row& row = screen.row_cells(r);
    if (previous != nullptr && row == previous->cells[r - 1]) continue;
    for (int c = 1; c <= Screen::kColumns; ++c) {
      if (previous != nullptr && row[c - 1] == previous->cells[r - 1][c - 1]) continue;
      writer.Cell(r, c, row[c - 1]);
      changed = true;
    }
  }
  const int cursor_column = std::min(screen.column(), Screen::kColumns);
  if (!changed && screen.row() == previous->cursor_row &&
      cursor_column == previous->cursor_column) {
    out.resize(start);
    return;
  }
  AppendCursorTo(out, screen.row(), cursor_column);
  out += "\x1b[?25h";
}

void TerminalPresenter::Show(const Screen& screen) {
  if (TakeRedrawRequest()) shown_.reset();
  out_.clear();
  RenderFrame(shown_ ? &*shown_ : nullptr, screen, out_);
  if (out_.empty()) return;
  WriteAll(fd_, out_);
  shown_ = TerminalFrame::Of(screen);
  NoteScreenOnTerminal(true);
}

void TerminalPresenter::Bell() { WriteAll(fd_, "\a"); }

void TerminalPresenter::Finish(const Screen& screen) {
  if (TakeRedrawRequest()) shown_.reset();
  out_.clear();
  RenderFrame(shown_ ? &*shown_ : nullptr, screen, out_);
  out_ += "\x1b[0m";
  // Column 1 of row 25, then a line feed: below the screen, scrolling if the terminal ends there.
  AppendCursorTo(out_, Screen::kRows, 1);
  out_ += "\n\x1b[?25h";
  WriteAll(fd_, out_);
  shown_ = TerminalFrame::Of(screen);
  NoteScreenOnTerminal(false);
}

}  // namespace console
