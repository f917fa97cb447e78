// Keys as the answer editor sees them, whatever delivers them: a terminal in raw mode, or
// answer lines piped in.
#pragma once

#include <cstdint>

namespace console {

enum class KeyKind : uint8_t {
  kCharacter,   // byte holds the CP866 character
  kEnter,       // ends the answer
  kBackspace,   // erases the last character
  kLeft,        // the Left arrow: erases the last character too
  kEscape,      // erases the whole answer
  kIgnored,     // any other key or escape sequence
  kEndOfInput,  // nothing more will come (Ctrl+D, or the input ended): the answer is not given
};

struct Key {
  KeyKind kind = KeyKind::kIgnored;
  uint8_t byte = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Blocks until a key is there. After kEndOfInput every further call returns kEndOfInput.
  virtual Key ReadKey() = 0;
};

}  // namespace console
