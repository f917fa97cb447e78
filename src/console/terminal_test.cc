#include "console/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "console/terminal_keyboard.h"

namespace console {
namespace {

// A pseudo-terminal: the test plays the terminal on the master side, the code under test gets
// the slave side.
class PtyTest : public testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    setenv("TERM", "xterm", 1);
  }
  void TearDown() override {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }

  // What the program has written to the terminal so far.
  std::string Written() {
    std::string text;
    const int flags = fcntl(master_, F_GETFL);
    fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    char buffer[256];
    for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    fcntl(master_, F_SETFL, flags);
    return text;
  }

  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  int master_ = -1;
  int slave_ = -1;
};

TEST_F(PtyTest, SessionMakesTheTerminalRawAndGivesItBackAsItWas) {
  termios before{};
  ASSERT_EQ(tcgetattr(slave_, &before), 0);
  {
    TerminalSession session(slave_, slave_);
    EXPECT_TRUE(session.raw());
    termios raw{};
    ASSERT_EQ(tcgetattr(slave_, &raw), 0);
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_NE(raw.c_lflag & ISIG, 0u) << "Ctrl+C must still interrupt";
    NoteScreenOnTerminal(true);
  }
  termios after{};
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  // Colours reset, the cursor below the 25 rows of the screen and visible again (the line
  // feed reaches the terminal as CR LF: output processing is the terminal's own).
  EXPECT_EQ(Written(), "\x1b[0m\x1b[25;1H\r\n\x1b[?25h");

  RestoreTerminalFromSignal();  // nothing left to restore
  EXPECT_EQ(Written(), "");
}

TEST_F(PtyTest, OnlyATerminalWithEscapeSequencesIsSmart) {
  EXPECT_TRUE(IsSmartTerminal(slave_));
  setenv("TERM", "dumb", 1);
  EXPECT_FALSE(IsSmartTerminal(slave_));
  unsetenv("TERM");
  EXPECT_FALSE(IsSmartTerminal(slave_));
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  setenv("TERM", "xterm", 1);
  EXPECT_FALSE(IsSmartTerminal(fds[1]));
  close(fds[0]);
  close(fds[1]);
}

TEST_F(PtyTest, CtrlDEndsTheKeyboardForGood) {
  TerminalSession session(slave_, slave_);
  TerminalKeyboard keyboard(slave_);
  Type(
      "7\x04"
      "8\r");
  EXPECT_EQ(keyboard.ReadKey(), (Key{KeyKind::kCharacter, '7'}));
  EXPECT_EQ(keyboard.ReadKey(), (Key{KeyKind::kEndOfInput}));
  EXPECT_EQ(keyboard.ReadKey(), (Key{KeyKind::kEndOfInput}));
}

TEST_F(PtyTest, KeyboardTellsALoneEscFromASequenceAndEndsAtHangUp) {
  TerminalSession session(slave_, slave_);
  TerminalKeyboard keyboard(slave_);
  Type("a\x1b");
  EXPECT_EQ(keyboard.ReadKey(), (Key{KeyKind::kCharacter, 'a'}));
  EXPECT_EQ(keyboard.ReadKey(), (Key{KeyKind::kEscape}));  // after the timeout
  Type("\x1b[D\x1b[A\r");
  EXPECT_EQ(keyboard.ReadKey(), (Key{KeyKind::kLeft}));
  EXPECT_EQ(keyboard.ReadKey(), (Key{KeyKind::kIgnored}));
  EXPECT_EQ(keyboard.ReadKey(), (Key{KeyKind::kEnter}));
  close(master_);
  master_ = -1;
  EXPECT_EQ(keyboard.ReadKey(), (Key{KeyKind::kEndOfInput}));
  EXPECT_EQ(keyboard.ReadKey(), (Key{KeyKind::kEndOfInput}));
}

}  // namespace
}  // namespace console
