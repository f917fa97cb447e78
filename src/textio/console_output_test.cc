#include "textio/console_output.h"

#include <gtest/gtest.h>

#include <string>

namespace textio {
namespace {

struct PlacementCase {
  int start_column;
  size_t item_length;
  int expected_row;     // row where the item starts (cursor started on row 1)
  int expected_column;  // column where the item starts
};

TEST(PrintItemTest, AnItemThatWouldPassColumn80StartsOnTheNextRow) {
  const PlacementCase cases[] = {
      {1, 80, 1, 1},    // exactly fills the row
      {75, 6, 1, 75},   // ends at column 80
      {75, 7, 2, 1},    // would reach column 81
      {81, 1, 2, 1},    // the row is full
      {10, 81, 1, 10},  // longer than a row: written where it stands and wrapped
  };
  for (const PlacementCase& c : cases) {
    console::Screen screen;
    screen.Locate(1, c.start_column);
    PrintItem(screen, std::string(c.item_length, 'x'));
    const int end = (c.expected_row - 1) * 80 + c.expected_column - 1 +
                    static_cast<int>(c.item_length);  // cells before the cursor
    EXPECT_EQ(screen.cell(c.expected_row, c.expected_column).byte, 'x')
        << c.start_column << "+" << c.item_length;
    EXPECT_EQ((screen.row() - 1) * 80 + screen.column() - 1, end)
        << c.start_column << "+" << c.item_length;
  }
}

TEST(PrintZoneStepTest, MovesToTheNextZoneStartWithAtLeastOneBlank) {
  const std::pair<int, int> cases[] = {{1, 15},  {2, 15},  {14, 15}, {15, 29},
                                       {28, 29}, {29, 43}, {43, 57}, {56, 57}};
  for (const auto& [from, to] : cases) {
    console::Screen screen;
    screen.Locate(5, from);
    PrintZoneStep(screen);
    EXPECT_EQ(screen.row(), 5) << from;
    EXPECT_EQ(screen.column(), to) << from;
  }
}

TEST(PrintZoneStepTest, FromColumn57OnEndsTheLine) {
  for (int from : {57, 70, 71, 80, 81}) {
    console::Screen screen;
    screen.Locate(5, from);
    PrintZoneStep(screen);
    EXPECT_EQ(screen.row(), 6) << from;
    EXPECT_EQ(screen.column(), 1) << from;
  }
}

TEST(PrintZoneStepTest, WritesBlanksInTheCurrentColour) {
  console::Screen screen;
  screen.Write("abc");
  screen.SetColour(2, 1);
  PrintZoneStep(screen);
  EXPECT_EQ(screen.cell(1, 4), (console::Cell{' ', 2, 1}));
  EXPECT_EQ(screen.cell(1, 14), (console::Cell{' ', 2, 1}));
}

}  // namespace
}  // namespace textio
