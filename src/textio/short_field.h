// The text of a picture of at most 8 digits from its rounded magnitude, without a branch on
// the digits: the screens' pictures, hundreds of times a step.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "textio/decimal16.h"
#include "textio/number_text.h"
#include "textio/picture.h"

namespace textio {

// The digit values of 0..999, hundreds in the lowest byte.
inline constexpr std::array<uint32_t, 1000> kTripleValues = [] {
  std::array<uint32_t, 1000> table{};
  for (uint32_t n = 0; n < 1000; ++n) table[n] = n / 100 | (n / 10 % 10) << 8 | (n % 10) << 16;
  return table;
}();

// EightDigitValues for x < 10^6, the screens' grids: one division and two lookups.
inline uint64_t SixDigitValues(uint64_t x) {
  const uint64_t high = x / 1000;
  return uint64_t{kTripleValues[high]} << 16 | uint64_t{kTripleValues[x - high * 1000]} << 40;
}

// The field of `scaled` = the rounded value × 10^R for a picture of at most 8 digits, as the
// pictures of the screens are, written at `text`, which must have room for width + 8 bytes (the
// bytes after the field are scratch); false when it overflows.
inline bool ShortField(bool negative, uint64_t scaled, Picture picture, char* text) {
  const int before = picture.before;
  const int after = picture.after;
  const int digits = before + after;
  // The integer part is at least one digit; a minus needs a place of its own.
  if (scaled >= kPow10[static_cast<size_t>(digits)] ||
      (negative && (before == 1 || scaled >= kPow10[static_cast<size_t>(digits - 1)]))) {
    return false;
  }
  // All digits in one word; the leading zeros of the integer part (not its units digit) turn
  // into blanks, a minus goes before the first digit kept, the point goes in after.
  // Fitting in the digits, a value of six digits or fewer is below 10^6.
  const uint64_t values = digits <= 6 ? SixDigitValues(scaled) : EightDigitValues(scaled);
  const int units = 7 - after;
  const int lead = __builtin_ctzll(values | (uint64_t{1} << (8 * units))) / 8;
  const uint64_t keep = ~uint64_t{0} << (8 * lead);
  uint64_t word = ((values + kAsciiZeros) & keep) | (0x2020202020202020ull & ~keep);
  if (negative) word ^= uint64_t{' ' ^ '-'} << (8 * (lead - 1));
  word >>= 8 * (8 - digits);
  std::memcpy(text, &word, 8);
  const uint64_t decimal_word = word >> (8 * before);
  text[before] = '.';
  std::memcpy(text + before + 1, &decimal_word, 8);
  return true;
}

// The same into a number text.
inline bool ShortField(bool negative, uint64_t scaled, Picture picture, NumberText& out) {
  return ShortField(negative, scaled, picture, out.Blanks(static_cast<size_t>(picture.width())));
}

}  // namespace textio
