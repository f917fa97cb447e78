#include "console/transcript.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "console/error.h"
#include "console/terminal_presenter.h"

namespace console {
namespace {

// A file standing in for the redirected standard output.
class Output {
 public:
  Output() : file_(std::tmpfile(), &std::fclose) {}
  int fd() const { return fileno(file_.get()); }
  std::string Text() const {
    std::string text;
    char buffer[4096];
    ssize_t n;
    for (off_t at = 0; (n = pread(fd(), buffer, sizeof buffer, at)) > 0; at += n) {
      text.append(buffer, static_cast<size_t>(n));
    }
    return text;
  }

 private:
  std::unique_ptr<FILE, int (*)(FILE*)> file_;
};

class TranscriptTest : public testing::Test {
 protected:
  TranscriptTest() { screen_.set_observer(&transcript_); }
  ~TranscriptTest() override { screen_.set_observer(nullptr); }

  void WriteLines(int first, int last) {
    for (int i = first; i <= last; ++i) {
      screen_.Write("line " + std::to_string(i) + "   ");
      screen_.LineEnd();
    }
  }

  Output output_;
  Transcript transcript_{output_.fd()};
  Screen screen_;
};

TEST_F(TranscriptTest, ScrolledRowsThenScreenCopiesInPagesSplitByFormFeeds) {
  screen_.Clear();  // an empty screen: no copy, no page
  WriteLines(1, 27);
  transcript_.Show(screen_);
  EXPECT_EQ(output_.Text(), "line 1\nline 2\nline 3\n") << "scrolled rows go out as they scroll";

  screen_.Clear();
  screen_.Clear();  // nothing on this page: no separator for it
  screen_.Locate(12, 3);
  screen_.Write("done    ");
  transcript_.Finish(screen_);
  transcript_.Finish(screen_);

  std::string expected;
  for (int i = 1; i <= 27; ++i) expected += "line " + std::to_string(i) + "\n";
  expected += "\f\n" + std::string(11, '\n') + "  done\n";
  EXPECT_EQ(output_.Text(), expected);
}

TEST_F(TranscriptTest, APageOfScrolledRowsOnlyIsSeparatedToo) {
  WriteLines(1, 26);
  for (int i = 0; i < 25; ++i) screen_.LineEnd();  // everything scrolls off: the screen is empty
  screen_.Clear();
  screen_.Write("next");
  transcript_.Finish(screen_);
  std::string expected;
  for (int i = 1; i <= 26; ++i) expected += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(output_.Text(), expected + "\n\f\nnext\n");
}

TEST_F(TranscriptTest, TextIsUtf8GlyphsAndNeverAnEscapeSequence) {
  screen_.SetColour(4, 1);
  screen_.Write("\x01\x1B[31m\x8F\xE0\xA8\xA2\xA5\xE2 \x07");  // ☺, an escape, Привет, BEL
  transcript_.Bell();
  transcript_.Finish(screen_);
  EXPECT_EQ(output_.Text(), "☺←[31mПривет •\n");
}

TEST_F(TranscriptTest, AnEmptyRunWritesNothing) {
  screen_.Clear();
  transcript_.Show(screen_);
  transcript_.Finish(screen_);
  EXPECT_EQ(output_.Text(), "");
}

TEST(ClosedOutputTest, IsTheRunsErrorForTranscriptAndPresenter) {
  signal(SIGPIPE, SIG_IGN);  // as the terminal session sets it
  Screen screen;
  screen.Write("x");
  for (int which = 0; which < 2; ++which) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    Transcript transcript(fds[1]);
    TerminalPresenter presenter(fds[1]);
    Display& display = which == 0 ? static_cast<Display&>(transcript) : presenter;
    try {
      display.Finish(screen);
      ADD_FAILURE() << "no error for display " << which;
    } catch (const Error& error) {
      EXPECT_STREQ(error.what(), "стандартный вывод закрыт, расчёт прерван");
    }
    close(fds[1]);
  }
}

}  // namespace
}  // namespace console
