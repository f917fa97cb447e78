// UTF-8 decoding, strict (no overlong forms, no surrogates, nothing above U+10FFFF), for the
// keyboard byte by byte and for whole texts: the cells of a table, the glyph table, messages,
// the program's own texts.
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

  constexpr Step Feed(uint8_t byte);
  // Drops a character that has begun; true when there was one.
  constexpr bool Abandon();

  constexpr char32_t code_point() const { return code_point_; }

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
constexpr Utf8Character FirstUtf8Character(std::string_view text);

// Inline and constexpr: the program's own texts are converted with it at compile time.
constexpr Utf8Decoder::Step Utf8Decoder::Feed(uint8_t byte) {
  if (remaining_ > 0) {
    if ((byte & 0xC0) != 0x80) {
      remaining_ = 0;
      return Step::kCutShort;
    }
    code_point_ = code_point_ << 6 | (byte & 0x3F);
    if (--remaining_ > 0) return Step::kPending;
    const bool valid = code_point_ >= minimum_ && code_point_ <= 0x10FFFF &&
                       !(code_point_ >= 0xD800 && code_point_ <= 0xDFFF);
    return valid ? Step::kCharacter : Step::kMalformed;
  }
  if (byte < 0x80) {
    code_point_ = byte;
    return Step::kCharacter;
  }
  if (byte >= 0xC2 && byte <= 0xDF) {
    code_point_ = byte & 0x1F;
    remaining_ = 1;
    minimum_ = 0x80;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    code_point_ = byte & 0x0F;
    remaining_ = 2;
    minimum_ = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    code_point_ = byte & 0x07;
    remaining_ = 3;
    minimum_ = 0x10000;
  } else {
    return Step::kMalformed;  // a stray continuation byte, or never valid in UTF-8
  }
  return Step::kPending;
}

constexpr bool Utf8Decoder::Abandon() {
  const bool begun = remaining_ > 0;
  remaining_ = 0;
  return begun;
}

constexpr Utf8Character FirstUtf8Character(std::string_view text) {
  Utf8Decoder decoder;
  for (size_t i = 0; i < text.size(); ++i) {
    switch (decoder.Feed(static_cast<uint8_t>(text[i]))) {
      case Utf8Decoder::Step::kPending:
        continue;
      case Utf8Decoder::Step::kCharacter:
        return {decoder.code_point(), i + 1};
      case Utf8Decoder::Step::kMalformed:
        return {std::nullopt, i + 1};
      case Utf8Decoder::Step::kCutShort:
        return {std::nullopt, i};
    }
  }
  return {std::nullopt, text.size()};  // the text ends inside a character
}

}  // namespace console
