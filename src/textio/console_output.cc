// Item placement and the zone step.
#include "textio/console_output.h"

namespace textio {
namespace {

constexpr int kZoneWidth = 14;
constexpr int kLastZoneStart = 57;
constexpr std::string_view kBlanks = "              ";

}  // namespace

void PrintItem(console::Screen& screen, std::string_view item) {
  const int length = static_cast<int>(item.size());
  if (length <= console::Screen::kColumns &&
      screen.column() + length - 1 > console::Screen::kColumns) {
    screen.LineEnd();
  }
  screen.Write(item);
}

void PrintZoneStep(console::Screen& screen) {
  const int column = screen.column();
  if (column >= kLastZoneStart) {
    screen.LineEnd();
    return;
  }
  const int next_zone = (column - 1) / kZoneWidth * kZoneWidth + kZoneWidth + 1;
  screen.Write(kBlanks.substr(0, static_cast<size_t>(next_zone - column)));
}

}  // namespace textio
