#include "console/console.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "console/console_fakes.h"

namespace console {
namespace {

std::deque<Key> Typed(const std::string& text) {
  std::deque<Key> keys;
  for (char c : text) keys.push_back({KeyKind::kCharacter, static_cast<uint8_t>(c)});
  return keys;
}

struct AnswerFixture {
  explicit AnswerFixture(std::deque<Key> keys) : keyboard(std::move(keys)) {}
  ScriptedKeyboard keyboard;
  RecordingDisplay display;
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
  keys.push_back({KeyKind::kEnter});
  AnswerFixture f(keys);
  f.console.screen().Write("Q? ");
  EXPECT_EQ(f.console.ReadAnswer(), "123");
  EXPECT_EQ(RowText(f.console.screen(), 1), "Q? 123");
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
  keys.push_back({KeyKind::kEnter});
  AnswerFixture f(keys);
  f.console.screen().Write("Q? ");
  EXPECT_EQ(f.console.ReadAnswer(), "4");
  EXPECT_EQ(RowText(f.console.screen(), 1), "Q? 4");
}

TEST(ReadAnswerTest, TheEndOfInputLeavesTheQuestionWithoutAnAnswerEvenAfterTyping) {
  AnswerFixture f(Typed("12"));
  f.console.screen().Write("Q? ");
  EXPECT_EQ(f.console.ReadAnswer(), std::nullopt);
  EXPECT_EQ(RowText(f.console.screen(), 1), "Q? 12");
  EXPECT_EQ(f.console.screen().row(), 2);
  EXPECT_EQ(f.console.ReadAnswer(), std::nullopt);  // and every question after it
}

TEST(ReadAnswerTest, KeepsAtMost255CharactersAndEditingStillWorks) {
  std::deque<Key> keys = Typed(std::string(300, '1'));
  keys.push_back({KeyKind::kBackspace});
  keys.push_back({KeyKind::kCharacter, '2'});
  keys.push_back({KeyKind::kEnter});
  AnswerFixture f(keys);
  f.console.screen().Write("Q? ");
  const std::string answer = f.console.ReadAnswer().value();
  EXPECT_EQ(answer, std::string(254, '1') + "2");
  // 3 + 255 characters fill rows 1 to 3 and 18 columns of row 4.
  EXPECT_EQ(RowText(f.console.screen(), 4), std::string(17, '1') + "2");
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
  EXPECT_EQ(RowText(f.console.screen(), 24), "Q? 8");
  EXPECT_EQ(RowText(f.console.screen(), 25), "");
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

// Signals cut the first two waits short.
class InterruptedClock final : public Clock {
 public:
  TimePoint Now() override { return {}; }
  Duration Sleep(Duration duration) override {
    waits.push_back(duration);
    return waits.size() <= 2 ? duration / 4 : Duration::zero();
  }
  std::deque<Duration> waits;
};

TEST(ConsoleTest, APauseCutShortShowsTheScreenAndWaitsTheRest) {
  ScriptedKeyboard keyboard;
  RecordingDisplay display;
  InterruptedClock clock;
  Console console(keyboard, display, clock);
  console.Pause(2);
  EXPECT_EQ(clock.waits, (std::deque<Clock::Duration>{std::chrono::milliseconds(2000),
                                                      std::chrono::milliseconds(500),
                                                      std::chrono::milliseconds(125)}));
  EXPECT_EQ(display.shows, 3);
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
