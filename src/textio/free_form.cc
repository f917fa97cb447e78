// The free form: sign character, body in fixed or scientific notation, one blank.
#include "textio/free_form.h"

#include "textio/decimal16.h"

namespace textio {

void WriteFreeForm(bool negative, Decimal16 d, NumberText& out) {
  // The 16 digits as two words of bytes, the first digit lowest; trailing zero digits are the
  // zero bytes at the top.
  const uint64_t high_values = EightDigitValues(d.digits / kPow10[8]);
  const uint64_t low_values = EightDigitValues(d.digits % kPow10[8]);
  const int last = low_values != 0 ? 16 - __builtin_clzll(low_values) / 8
                                   : 8 - __builtin_clzll(high_values) / 8;  // digits kept
  const uint64_t high = high_values + kAsciiZeros;
  const uint64_t low = low_values + kAsciiZeros;
  const int k = d.exponent;
  // Words are stored whole: bytes past the end of the text stay inside the buffer; the
  // closing blank is written last.
  if (k >= -1 && k <= 15) {
    // Fixed: k + 1 digits before the point (none below 1), the rest after it.
    const int before = k + 1;
    const bool point = last > before;
    const size_t size = static_cast<size_t>(point ? last + 3 : before + 2);
    char* const text = out.Blanks(size);
    text[0] = negative ? '-' : ' ';
    std::memcpy(text + 1, &high, 8);
    std::memcpy(text + 9, &low, 8);
    if (point) {
      text[1 + before] = '.';
      if (before == 0) {
        std::memcpy(text + 2, &high, 8);
        std::memcpy(text + 10, &low, 8);
      } else if (before < 8) {
        const uint64_t first = (high >> (8 * before)) | (low << (8 * (8 - before)));
        const uint64_t second = low >> (8 * before);
        std::memcpy(text + 2 + before, &first, 8);
        std::memcpy(text + 10 + before, &second, 8);
      } else {
        const uint64_t first = low >> (8 * (before - 8));
        std::memcpy(text + 2 + before, &first, 8);
      }
    }
    text[size - 1] = ' ';
    return;
  }
  // Scientific: d1, the point and the other digits kept, "E", the sign and the exponent in
  // three digits (only extended values beyond 1e±999 need a fourth).
  const unsigned magnitude = static_cast<unsigned>(k < 0 ? -k : k);
  const int width = magnitude >= 1000 ? 4 : 3;
  const int mantissa_end = last > 1 ? last + 2 : 2;
  const size_t size = static_cast<size_t>(mantissa_end + 2 + width + 1);
  char* const text = out.Blanks(size);
  text[0] = negative ? '-' : ' ';
  text[1] = static_cast<char>(high & 0xff);
  if (last > 1) {
    text[2] = '.';
    const uint64_t first = (high >> 8) | (low << 56);
    const uint64_t second = low >> 8;
    std::memcpy(text + 3, &first, 8);
    std::memcpy(text + 11, &second, 8);
  }
  text[mantissa_end] = 'E';
  text[mantissa_end + 1] = k < 0 ? '-' : '+';
  WriteDigitsBackward(text + mantissa_end + 2 + width, magnitude, width);
  text[size - 1] = ' ';
}

void AppendNotANumber(const ExtParts& parts, NumberText& out) {
  const bool infinity = parts.biased_exponent == 0x7fff && parts.mantissa == (uint64_t{1} << 63);
  out.Append(parts.negative ? '-' : ' ');
  out.Append(infinity ? "Inf " : "NaN ");
}

NumberText FormatFree(Ext value) {
  NumberText text;
  const ExtParts parts = SplitExt(value);
  if (IsNotANumberToFormat(parts)) {
    AppendNotANumber(parts, text);
  } else if (parts.mantissa == 0) {  // zero of either sign: a normal value has bit 63 set
    text.Append(" 0 ");
  } else {
    WriteFreeForm(parts.negative, RoundTo16(value, parts), text);
  }
  return text;
}

}  // namespace textio
