// Code page 866 as the console shows it: each of the 256 bytes has one glyph. The control
// bytes 0x00-0x1F and 0x7F are the console's picture glyphs (☺ ☻ ♥ … ⌂), never control codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace console {

// The UTF-8 encoding of the glyph of a CP866 byte.
std::string_view Cp866Glyph(uint8_t byte);

// The glyphs of a byte string, in UTF-8: safe to send to any terminal or log.
std::string Cp866ToUtf8(std::string_view bytes);

// Text from outside in a message (a file name, a cell, an option, a line of a file), UTF-8 or
// not, as safe as the glyphs: the control characters 0x00-0x1F and 0x7F as the console's
// picture glyphs, a byte that is no UTF-8 and the C1 controls as U+FFFD. Text that needs none
// of this comes back unchanged.
std::string PrintableText(std::string_view text);

// The CP866 byte whose glyph is the code point, if there is one (typed Cyrillic letters).
std::optional<uint8_t> Cp866FromCodePoint(char32_t code_point);

}  // namespace console
