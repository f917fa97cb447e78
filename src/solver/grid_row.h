// A row of the run screen's grids: ten values through one picture, nothing between them, each
// printed as an item. When all ten take the quick path and the row has room for them, the row is
// written in one go, which puts the same bytes in the same cells as ten items would.
#pragma once

#include "console/screen.h"
#include "textio/console_output.h"
#include "textio/thousand_picture.h"

namespace solver {

inline constexpr int kGridColumns = 10;
inline constexpr int kGridRows = 10;
inline constexpr int kGridValues = kGridColumns * kGridRows;  // segments 1 to 100

template <bool (*InPlace)(float, textio::Picture, char*),
          textio::NumberText (*Format)(float, textio::Picture)>
void PrintGridRow(console::Screen& screen, const float* values, textio::Picture picture) {
  const int width = picture.width();
  char line[console::Screen::kColumns + 16];  // the last field may use 8 bytes of scratch
  bool quick = screen.column() + kGridColumns * width - 1 <= console::Screen::kColumns;
  for (int k = 0; k < kGridColumns && quick; ++k) {
    quick = InPlace(values[k], picture, line + k * width);
  }
  if (quick) {
    screen.Write(std::string_view(line, static_cast<size_t>(kGridColumns * width)));
    return;
  }
  for (int k = 0; k < kGridColumns; ++k) textio::PrintItem(screen, Format(values[k], picture));
}

}  // namespace solver
