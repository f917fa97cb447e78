// CP866 glyphs: the printable half from the C library's iconv, the control bytes from the
// console's picture glyphs.
#include "console/cp866.h"

#include <iconv.h>

#include <array>

#include "console/utf8.h"

namespace console {
namespace {

// The glyphs a text console shows for the control bytes 0x00..0x1F; 0x7F is ⌂.
constexpr std::array<std::string_view, 32> kControlGlyphs = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};

// Each glyph in place (at most 3 bytes of UTF-8): the table is read for every cell sent.
struct Glyph {
  char bytes[4] = {};
  uint8_t size = 0;
  void Set(std::string_view utf8) {
    size = static_cast<uint8_t>(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) bytes[i] = utf8[i];
  }
  std::string_view view() const { return {bytes, size}; }
};

struct GlyphTable {
  std::array<Glyph, 256> glyphs;

  GlyphTable() {
    for (int b = 0; b < 0x80; ++b) {
      const char ascii = static_cast<char>(b);
      glyphs[b].Set(std::string_view(&ascii, 1));
    }
    for (int b = 0; b < 0x20; ++b) glyphs[b].Set(kControlGlyphs[b]);
    glyphs[0x7F].Set("⌂");
    iconv_t cd = iconv_open("UTF-8", "CP866");
    for (int b = 0x80; b < 0x100; ++b) {
      char in = static_cast<char>(b);
      char out[8];
      char* in_ptr = &in;
      char* out_ptr = out;
      size_t in_left = 1;
      size_t out_left = sizeof out;
      if (cd != reinterpret_cast<iconv_t>(-1) &&
          iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<size_t>(-1) &&
          out_ptr - out <= 3) {
        glyphs[b].Set(std::string_view(out, static_cast<size_t>(out_ptr - out)));
      } else {
        glyphs[b].Set("?");  // a C library without CP866: show something harmless
      }
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
};

const GlyphTable& Table() {
  static const GlyphTable table;
  return table;
}

}  // namespace

std::string_view Cp866Glyph(uint8_t byte) { return Table().glyphs[byte].view(); }

std::string Cp866ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char b : bytes) out += Cp866Glyph(static_cast<uint8_t>(b));
  return out;
}

std::string PrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Utf8Character character = FirstUtf8Character(text);
    const std::optional<char32_t> c = character.code_point;
    if (!c || (*c >= 0x80 && *c < 0xA0)) {
      out += "\uFFFD";  // no character, or one a terminal may take as a control
    } else if (*c < 0x20 || *c == 0x7F) {
      out += Cp866Glyph(static_cast<uint8_t>(*c));
    } else {
      out += text.substr(0, character.size);
    }
    text.remove_prefix(character.size);
  }
  return out;
}

std::optional<uint8_t> Cp866FromCodePoint(char32_t code_point) {
  if (code_point >= 0x20 && code_point < 0x7F) return static_cast<uint8_t>(code_point);
  static const std::array<char32_t, 128> upper = [] {
    std::array<char32_t, 128> table{};
    for (int b = 0x80; b < 0x100; ++b) {
      table[b - 0x80] = *FirstUtf8Character(Table().glyphs[b].view()).code_point;
    }
    return table;
  }();
  for (int b = 0x80; b < 0x100; ++b) {
    if (upper[b - 0x80] == code_point) return static_cast<uint8_t>(b);
  }
  return std::nullopt;
}

}  // namespace console
