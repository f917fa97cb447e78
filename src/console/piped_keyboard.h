// The keyboard when standard input is not a terminal: answers one per line, as if typed.
#pragma once

#include <string>
#include <utility>

#include "console/key_decoder.h"
#include "console/keyboard.h"

namespace console {

// A line feed ends an answer (kEnter), and a CR directly before it is dropped. The bytes of a line
// are UTF-8 characters as typed at a terminal; control bytes and Esc are ignored here: a piped
// line does not edit itself. The end of input is kEndOfInput; a last line without a line feed is
// still a line, delivered first with its kEnter.
class PipedKeyboard final : public Keyboard {
 public:
  // Reads the descriptor as it goes; it stays open while the keyboard is used.
  explicit PipedKeyboard(int fd) : fd_(fd) {}
  // The whole input, given at once.
  explicit PipedKeyboard(std::string input) : buffer_(std::move(input)) {}

  Key ReadKey() override;

 private:
  // Refills the buffer from the descriptor; false at the end of input.
  bool Refill();
  void Decode(uint8_t byte);

  int fd_ = -1;
  std::string buffer_;
  size_t at_ = 0;
  bool ended_ = false;
  bool cr_held_ = false;    // a CR waits: dropped if the line feed follows
  bool line_open_ = false;  // bytes came since the last line feed
  Keys keys_;
  int next_key_ = 0;
  CharacterDecoder characters_;
};

}  // namespace console
