// The UTF-8 decoder.
#include "console/utf8.h"

namespace console {

Utf8Decoder::Step Utf8Decoder::Feed(uint8_t byte) {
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

bool Utf8Decoder::Abandon() {
  const bool begun = remaining_ > 0;
  remaining_ = 0;
  return begun;
}

Utf8Character FirstUtf8Character(std::string_view text) {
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
