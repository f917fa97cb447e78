#include "console/window.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

namespace console {
namespace {

TEST(CursorBelowTest, ALineFeedFromTheLastRowInUse) {
  EXPECT_EQ(CursorBelow(25).bytes(), "\x1b[25;1H\n");
  EXPECT_EQ(CursorBelow(12).bytes(), "\x1b[12;1H\n");
  EXPECT_EQ(CursorBelow(1).bytes(), "\x1b[H\n");
  EXPECT_EQ(CursorBelow(0).bytes(), "\x1b[H");  // nothing drawn: the prompt on row 1
  EXPECT_EQ(CursorBelow(65535).bytes(), "\x1b[65535;1H\n");
}

TEST(WindowSizeTest, TheSizeOfAPseudoTerminalAndItsChange) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  const winsize size{20, 60, 0, 0};
  ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
  EXPECT_EQ(QueryWindowSize(slave), (WindowSize{20, 60}));
  const winsize unset{0, 0, 0, 0};
  ASSERT_EQ(ioctl(master, TIOCSWINSZ, &unset), 0);
  EXPECT_EQ(QueryWindowSize(slave), WindowSize{}) << "a size of 0 is taken as 80x25";
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_EQ(QueryWindowSize(fds[1]), WindowSize{});
  for (int fd : {fds[0], fds[1], slave, master}) close(fd);

  InstallResizeHandler();
  EXPECT_FALSE(TakeWindowResize());
  raise(SIGWINCH);
  EXPECT_TRUE(TakeWindowResize());
  EXPECT_FALSE(TakeWindowResize()) << "once";
  RemoveResizeHandler();
}

}  // namespace
}  // namespace console
