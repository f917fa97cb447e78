// The program's own texts are written readably in the source, in UTF-8, and held as CP866
// bytes, converted at compile time:  constexpr std::string_view kCaption = "Конец"_cp866;
// A character that code page 866 cannot hold does not compile.
#pragma once

#include <cstddef>
#include <string_view>

#include "console/utf8.h"

namespace textio {

template <size_t N>
struct Utf8Literal {
  char bytes[N]{};
  consteval Utf8Literal(const char (&text)[N]) {
    for (size_t i = 0; i < N; ++i) bytes[i] = text[i];
  }
};

namespace cp866_detail {

// CP866 byte of a code point: ASCII as it is, Cyrillic А..я, Ё and ё.
consteval char FromCodePoint(char32_t c) {
  if (c < 0x80) return static_cast<char>(c);
  if (c >= 0x410 && c <= 0x43F) return static_cast<char>(0x80 + (c - 0x410));
  if (c >= 0x440 && c <= 0x44F) return static_cast<char>(0xE0 + (c - 0x440));
  if (c == 0x401) return static_cast<char>(0xF0);
  if (c == 0x451) return static_cast<char>(0xF1);
  throw "character not in code page 866";
}

template <size_t N>
struct Converted {
  char bytes[N]{};
  size_t size = 0;
};

template <size_t N>
consteval Converted<N> Convert(const Utf8Literal<N>& text) {
  Converted<N> out;
  for (size_t i = 0; i + 1 < N;) {
    const console::Utf8Character c =
        console::FirstUtf8Character(std::string_view(text.bytes + i, N - 1 - i));
    if (!c.code_point) throw "not UTF-8";
    out.bytes[out.size++] = FromCodePoint(*c.code_point);
    i += c.size;
  }
  return out;
}

template <Utf8Literal S>
inline constexpr Converted<sizeof(S.bytes)> kConverted = Convert(S);

}  // namespace cp866_detail

template <Utf8Literal S>
constexpr std::string_view operator""_cp866() {
  return {cp866_detail::kConverted<S>.bytes, cp866_detail::kConverted<S>.size};
}

}  // namespace textio
