// The keyboard of a terminal in raw mode (see TerminalSession): keys as they are pressed.
#pragma once

#include <chrono>
#include <deque>

#include "console/key_decoder.h"
#include "console/keyboard.h"

namespace console {

class TerminalKeyboard final : public Keyboard {
 public:
  // fd is a terminal already in raw mode; it stays open while the keyboard is used.
  explicit TerminalKeyboard(int fd = 0) : fd_(fd) {}

  // Ctrl+D, an end of file or a hang-up of the terminal is kEndOfInput, for good.
  Key ReadKey() override;

 private:
  // Waits for bytes (or the Esc timeout) and decodes them; false at the end of input.
  bool ReadMore();

  int fd_;
  KeyDecoder decoder_;
  std::deque<Key> keys_;
  bool ended_ = false;
  std::chrono::steady_clock::time_point last_byte_{};
};

}  // namespace console
