#include "console/console.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace console {
namespace {

class ScriptedKeyboard final : public Keyboard {
 public:
  explicit ScriptedKeyboard(std::deque<Key> keys) : keys_(std::move(keys)) {}
  Key ReadKey() override {
    if (keys_.empty()) return {KeyKind::kEndOfInput};
    Key key = keys_.front();
    keys_.pop_front();
    return key;
  }

 private:
  std::deque<Key> keys_;
};

class FakeClock final : public Clock {
 public:
  TimePoint Now() override { return now; }
  void Sleep(Duration duration) override {
    now += duration;
    slept += duration;
  }
  TimePoint now{};
  Duration slept{};
};

class CountingDisplay final : public Display {
 public:
  void Show(const Screen&) override { ++shows; }
  void Bell() override { ++bells; }
  void Finish(const Screen&) override { ++finishes; }
  int shows = 0, bells = 0, finishes = 0;
};

std::deque<Key> Typed(const std::string& text) {
  std::deque<Key> keys;
  for (char c : text) keys.push_back({KeyKind::kCharacter, static_cast<uint8_t>(c)});
  return keys;
}

std::string Trimmed(const Screen& screen, int row) {
  std::string text = screen.RowBytes(row);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

struct AnswerFixture {
  explicit AnswerFixture(std::deque<Key> keys) : keyboard(std::move(keys)) {}
  ScriptedKeyboard keyboard;
  CountingDisplay display;
  FakeClock clock;
  Console console{keyboard, display, clock};
};

TEST(ReadAnswerTest, EditingKeysChangeTheAnswerAndItsEcho) {
  std::deque<Key> keys = Typed("12x");
  keys.push_back({KeyKind::kBackspace});
  keys.push_back({KeyKind::kIgnored});
  keys.push_back({KeyKind::kCharacter, '5'});
  keys.push_back({KeyKind::kLeft});
  keys.push_back({KeyKind::kCharacter, '3'});
  keys.push_back({KeyKind::kEnter});
  keys.push_back({KeyKind::kCharacter, '9'});  // belongs to the next answer
  AnswerFixture f(keys);
  f.console.screen().Write("Q? ");
  EXPECT_EQ(f.console.ReadAnswer(), "123");
  EXPECT_EQ(Trimmed(f.console.screen(), 1), "Q? 123");
  EXPECT_EQ(f.console.screen().row(), 2);
  EXPECT_EQ(f.console.screen().column(), 1);
  EXPECT_EQ(f.console.ReadAnswer(), "9");
}

TEST(ReadAnswerTest, EscapeErasesTheWholeAnswerAndEditingAnEmptyAnswerDoesNothing) {
  std::deque<Key> keys = {{KeyKind::kBackspace}, {KeyKind::kLeft}};
  for (const Key& key : Typed("777")) keys.push_back(key);
  keys.push_back({KeyKind::kEscape});
  keys.push_back({KeyKind::kEscape});
  keys.push_back({KeyKind::kCharacter, '4'});
  AnswerFixture f(keys);
  f.console.screen().Write("Q? ");
  EXPECT_EQ(f.console.ReadAnswer(), "4");  // ended by the end of input
  EXPECT_EQ(Trimmed(f.console.screen(), 1), "Q? 4");
}

TEST(ReadAnswerTest, KeepsAtMost255CharactersAndEditingStillWorks) {
  std::deque<Key> keys = Typed(std::string(300, '1'));
  keys.push_back({KeyKind::kBackspace});
  keys.push_back({KeyKind::kCharacter, '2'});
  keys.push_back({KeyKind::kEnter});
  AnswerFixture f(keys);
  f.console.screen().Write("Q? ");
  const std::string answer = f.console.ReadAnswer();
  EXPECT_EQ(answer, std::string(254, '1') + "2");
  // 3 + 255 characters fill rows 1 to 3 and 18 columns of row 4.
  EXPECT_EQ(Trimmed(f.console.screen(), 4), std::string(17, '1') + "2");
  EXPECT_EQ(f.console.screen().row(), 5);
}

TEST(ReadAnswerTest, ErasingFollowsAnAnswerThatScrolledTheScreen) {
  std::deque<Key> keys = Typed(std::string(100, '7'));
  keys.push_back({KeyKind::kEscape});
  keys.push_back({KeyKind::kCharacter, '8'});
  keys.push_back({KeyKind::kEnter});
  AnswerFixture f(keys);
  f.console.screen().Locate(25, 1);
  f.console.screen().Write("Q? ");
  EXPECT_EQ(f.console.ReadAnswer(), "8");
  // The answer wrapped once, so the prompt moved up to row 24 before the answer ended.
  EXPECT_EQ(Trimmed(f.console.screen(), 24), "Q? 8");
  EXPECT_EQ(Trimmed(f.console.screen(), 25), "");
  EXPECT_EQ(f.console.screen().row(), 25);
}

TEST(ConsoleTest, PausesWaitOnTheClockAndShowTheScreenFirst) {
  AnswerFixture f({});
  f.console.Pause(2);
  f.console.Pause(0.01);
  EXPECT_EQ(f.clock.slept, std::chrono::milliseconds(2010));
  EXPECT_EQ(f.display.shows, 2);
  f.console.Beep();
  EXPECT_EQ(f.display.bells, 1);
}

TEST(ConsoleTest, RefreshShowsAtMostAboutThirtyFramesASecond) {
  AnswerFixture f({});
  for (int step = 0; step < 1000; ++step) {
    f.console.Refresh();
    f.clock.now += std::chrono::milliseconds(1);
  }
  EXPECT_GE(f.display.shows, 29);
  EXPECT_LE(f.display.shows, 31);
}

}  // namespace
}  // namespace console
