// Test doubles for the console: scripted keys, a clock that does not wait, a display that
// records what it was asked to do.
#pragma once

#include <deque>
#include <ostream>
#include <string>

#include "console/clock.h"
#include "console/display.h"
#include "console/keyboard.h"
#include "console/screen.h"

namespace console {

// Keys in test failures.
inline void PrintTo(const Key& key, std::ostream* os) {
  *os << "{kind " << static_cast<int>(key.kind) << ", byte " << static_cast<int>(key.byte) << "}";
}

// A row of the screen as text, trailing blanks removed.
inline std::string RowText(const Screen& screen, int row) {
  std::string text = screen.RowBytes(row);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Where two screens differ, in words: the first row whose cells differ, the cursor, the current
// colours, the scroll count; empty when they are the same.
inline std::string ScreenDifference(const Screen& a, const Screen& b) {
  for (int r = 1; r <= Screen::kRows; ++r) {
    if (a.row_cells(r) != b.row_cells(r)) {
      return "row " + std::to_string(r) + ": \"" + RowText(a, r) + "\" against \"" + RowText(b, r) +
             "\" (or their colours)";
    }
  }
  if (a.row() != b.row() || a.column() != b.column()) return "the cursor";
  if (a.foreground() != b.foreground() || a.background() != b.background()) return "the colours";
  if (a.scroll_count() != b.scroll_count()) return "the scroll count";
  return "";
}

class ScriptedKeyboard final : public Keyboard {
 public:
  ScriptedKeyboard() = default;
  explicit ScriptedKeyboard(std::deque<Key> keys) : keys_(std::move(keys)) {}

  // Each line typed as characters followed by Enter.
  static ScriptedKeyboard Lines(std::initializer_list<std::string> lines) {
    ScriptedKeyboard keyboard;
    for (const std::string& line : lines) {
      for (char c : line) keyboard.keys_.push_back({KeyKind::kCharacter, static_cast<uint8_t>(c)});
      keyboard.keys_.push_back({KeyKind::kEnter});
    }
    return keyboard;
  }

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
  Duration Sleep(Duration duration) override {
    now += duration;
    slept += duration;
    pauses.push_back(duration);
    return Duration::zero();
  }
  TimePoint now{};
  Duration slept{};
  std::deque<Duration> pauses;
};

class RecordingDisplay final : public Display {
 public:
  void Show(const Screen&) override { ++shows; }
  void Bell() override { ++bells; }
  void Finish(const Screen&) override { ++finishes; }
  int shows = 0;
  int bells = 0;
  int finishes = 0;
};

}  // namespace console
