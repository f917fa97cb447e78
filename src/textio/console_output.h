// Items on the console: the placement rule that keeps an item on one row, the zone step, and
// the line end (Screen::LineEnd).
#pragma once

#include <string_view>

#include "console/screen.h"

namespace textio {

// Writes an item (a text, a number's free form or picture): if it would reach beyond column 80
// and is itself at most 80 characters long, it starts on the next row.
void PrintItem(console::Screen& screen, std::string_view item);

// Blanks up to the next zone start (columns 1, 15, 29, 43, 57), at least one; from column 57
// on, a line end instead.
void PrintZoneStep(console::Screen& screen);

}  // namespace textio
