#include "console/screen.h"

#include <gtest/gtest.h>

namespace console {
namespace {

TEST(ScreenTest, StartsBlank) {
  Screen screen;
  EXPECT_EQ(screen.RowBytes(1), std::string(80, ' '));
  EXPECT_EQ(screen.row(), 1);
  EXPECT_EQ(screen.column(), 1);
}

}  // namespace
}  // namespace console
