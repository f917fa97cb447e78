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
