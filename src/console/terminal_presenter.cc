// Terminal presenter: frame differences as cursor moves, SGR colours and UTF-8 glyphs.
#include "console/terminal_presenter.h"

#include <algorithm>
#include <charconv>
#include <string>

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

// Which part of the screen a window shows, and where the notice of a small window goes.
struct Layout {
  int rows;        // screen rows 1..rows are drawn
  int columns;     // and columns 1..columns of them
  int notice_row;  // 0: no notice

  static Layout For(WindowSize window, bool notice) {
    const bool small = window.rows < Screen::kRows || window.columns < Screen::kColumns;
    // Right below the screen when the window is taller than it, else at the window's bottom.
    const int notice_row = notice && small ? std::min(window.rows, Screen::kRows + 1) : 0;
    return {std::min(Screen::kRows, notice_row != 0 ? notice_row - 1 : window.rows),
            std::min(Screen::kColumns, window.columns), notice_row};
  }
  // The cursor stays where the terminal can show it.
  int CursorRow(const Screen& screen) const { return std::min(screen.row(), std::max(rows, 1)); }
  int CursorColumn(const Screen& screen) const { return std::min(screen.column(), columns); }
};

// Black on grey, cut to the window's width (every glyph of it is one column wide).
void AppendNotice(std::string& out, int row, WindowSize window) {
  AppendCursorTo(out, row, 1);
  out += "\x1b[30;47m";
  const std::string text = "Экран 80×25 не помещается в окне " + std::to_string(window.columns) +
                           "×" + std::to_string(window.rows) + ": видна только часть";
  int glyphs = 0;
  for (const char byte : text) {
    const bool starts_glyph = (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    if (starts_glyph && ++glyphs > window.columns) break;
    out += byte;
  }
}

bool ShowsNothing(const Cell& cell) {
  return (cell.byte == ' ' || cell.byte == 0x00 || cell.byte == 0xFF) && cell.background == 0;
}

// Emits runs of changed cells, moving the cursor over the unchanged ones and setting colours
// only where they change.
class FrameWriter {
 public:
  FrameWriter(std::string& out, int last_column) : out_(out), last_column_(last_column) {}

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
    // After the last column drawn a terminal may hold the cursor at the margin, waiting to
    // wrap: only an absolute move is safe from there.
    row_ = column < last_column_ ? row : 0;
    column_ = column + 1;
  }

 private:
  std::string& out_;
  int last_column_;
  int row_ = 0;  // where the terminal's cursor is; 0: not known
  int column_ = 0;
  int foreground_ = -1;  // the terminal's colours; -1: not known
  int background_ = -1;
};

}  // namespace

TerminalFrame TerminalFrame::Of(const Screen& screen, WindowSize window, bool notice) {
  TerminalFrame frame;
  for (int r = 1; r <= Screen::kRows; ++r) frame.cells[r - 1] = screen.row_cells(r);
  const Layout layout = Layout::For(window, notice);
  frame.cursor_row = layout.CursorRow(screen);
  frame.cursor_column = layout.CursorColumn(screen);
  frame.window = window;
  frame.notice = layout.notice_row != 0;
  return frame;
}

void RenderFrame(const TerminalFrame* previous, const Screen& screen, WindowSize window,
                 bool notice, std::string& out) {
  const Layout layout = Layout::For(window, notice);
  if (previous != nullptr &&
      (previous->window != window || previous->notice != (layout.notice_row != 0))) {
    previous = nullptr;
  }
  const size_t start = out.size();
  out += "\x1b[?25l";
  if (previous == nullptr) out += "\x1b[0m\x1b[H\x1b[2J";
  bool changed = previous == nullptr;
  FrameWriter writer(out, layout.columns);
  for (int r = 1; r <= layout.rows; ++r) {
    const Screen::Row& row = screen.row_cells(r);
    if (previous != nullptr && row == previous->cells[r - 1]) continue;
    for (int c = 1; c <= layout.columns; ++c) {
      if (previous != nullptr && row[c - 1] == previous->cells[r - 1][c - 1]) continue;
      writer.Cell(r, c, row[c - 1]);
      changed = true;
    }
  }
  if (previous == nullptr && layout.notice_row != 0) AppendNotice(out, layout.notice_row, window);
  const int cursor_row = layout.CursorRow(screen);
  const int cursor_column = layout.CursorColumn(screen);
  if (!changed && cursor_row == previous->cursor_row && cursor_column == previous->cursor_column) {
    out.resize(start);
    return;
  }
  AppendCursorTo(out, cursor_row, cursor_column);
  out += "\x1b[?25h";
}

void RenderFrame(const TerminalFrame* previous, const Screen& screen, std::string& out) {
  RenderFrame(previous, screen, WindowSize{}, false, out);
}

int LastRowInUse(const TerminalFrame& frame) {
  const Layout layout = Layout::For(frame.window, frame.notice);
  if (layout.notice_row != 0) return layout.notice_row;
  if (frame.window.rows > Screen::kRows) return Screen::kRows;
  for (int r = layout.rows; r >= 1; --r) {
    const Screen::Row& row = frame.cells[r - 1];
    if (!std::all_of(row.begin(), row.begin() + layout.columns, ShowsNothing)) return r;
  }
  return 0;
}

bool TerminalPresenter::Render(const Screen& screen, bool notice) {
  // After a resize or a stopped run, what the terminal shows is not known: the whole screen is
  // drawn again.
  const bool resized = TakeWindowResize();
  if (resized || !window_) window_ = QueryWindowSize(fd_);
  if (TakeRedrawRequest() || resized) shown_.reset();
  out_.clear();
  RenderFrame(shown_ ? &*shown_ : nullptr, screen, *window_, notice, out_);
  return !out_.empty();
}

void TerminalPresenter::Show(const Screen& screen) {
  if (!Render(screen, true)) return;
  WriteAll(fd_, out_);
  shown_ = TerminalFrame::Of(screen, *window_, true);
  shown_scroll_count_ = screen.scroll_count();
  NoteScreenOnTerminal(true, LastRowInUse(*shown_));
}

void TerminalPresenter::OnRowScrolledOff(const Screen& screen) {
  const Screen::Row& leaving = screen.row_cells(1);
  if (std::all_of(leaving.begin(), leaving.end(), ShowsNothing)) return;
  // Since the last frame the screen moved up `moved` rows: the leaving row stood at row
  // 1 + moved then, and was seen if it held the same cells.
  if (shown_) {
    const uint64_t moved = screen.scroll_count() - shown_scroll_count_;
    if (moved < static_cast<uint64_t>(Screen::kRows) && shown_->cells[moved] == leaving) return;
  }
  Show(screen);
}

void TerminalPresenter::OnBeforeClear(const Screen& screen) {
  for (int r = 1; r <= Screen::kRows; ++r) {
    const Screen::Row& row = screen.row_cells(r);
    if (!std::all_of(row.begin(), row.end(), ShowsNothing)) return Show(screen);
  }
}

void TerminalPresenter::Bell() { WriteAll(fd_, "\a"); }

void TerminalPresenter::Finish(const Screen& screen) {
  Render(screen, false);
  const TerminalFrame last = TerminalFrame::Of(screen, *window_, false);
  out_ += "\x1b[0m";
  out_ += CursorBelow(LastRowInUse(last)).bytes();
  out_ += "\x1b[?25h";
  WriteAll(fd_, out_);
  shown_ = last;
  shown_scroll_count_ = screen.scroll_count();
  NoteScreenOnTerminal(false);
}

}  // namespace console
