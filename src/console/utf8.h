// UTF-8 decoding, strict (no overlong forms, no surrogates, nothing above U+10FFFF), for the
// keyboard byte by byte and for whole texts: the cells of a table, the glyph table, messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace console {

class Utf8Decoder {
 public:
  enum class Step : uint8_t {
    kPending,    // the byte was taken, the character goes on
    kCharacter,  // the byte completed code_point()
    kMalformed,  // the byte was taken and is no part of a character (with any bytes before it)
    kCutShort,   // the character before was cut short and is dropped; the byte was not taken
  };

  Step Feed(uint8_t byte);
  // Drops a character that has begun; true when there was one.
  bool Abandon();

  char32_t code_point() const { return code_point_; }

 private:
  char32_t code_point_ = 0;
  int remaining_ = 0;     // continuation bytes still expected
  char32_t minimum_ = 0;  // the smallest code point of the sequence's length: no overlong forms
};

struct Utf8Character {
  std::optional<char32_t> code_point;  // none for a malformed byte sequence
  size_t size = 0;                     // the bytes it takes, at least 1
};

// The character that begins the text, which must not be empty.
Utf8Character FirstUtf8Character(std::string_view text);

}  // namespace console
