// The free form: sign character, body in fixed or scientific notation, one blank.
#include "textio/free_form.h"

#include "textio/decimal16.h"

namespace textio {

void AppendFreeForm(bool negative, Decimal16 d, NumberText& out) {
  char digits[16];
  WriteDigitsBackward(digits + 8, d.digits / kPow10[8], 8);
  WriteDigitsBackward(digits + 16, d.digits % kPow10[8], 8);
  int last = 16;  // one past the last digit that is not a trailing zero
  while (last > 1 && digits[last - 1] == '0') --last;

  char text[32];
  char* p = text;
  *p++ = negative ? '-' : ' ';
  const int k = d.exponent;
  if (k >= -1 && k <= 15) {
    // Fixed: k + 1 digits before the point (none below 1), the rest after it.
    const int before = k + 1;
    std::memcpy(p, digits, static_cast<size_t>(before));
    p += before;
    if (last > before) {
      *p++ = '.';
      std::memcpy(p, digits + before, static_cast<size_t>(last - before));
      p += last - before;
    }
  } else {
    *p++ = digits[0];
    if (last > 1) {
      *p++ = '.';
      std::memcpy(p, digits + 1, static_cast<size_t>(last - 1));
      p += last - 1;
    }
    *p++ = 'E';
    *p++ = k < 0 ? '-' : '+';
    const unsigned magnitude = static_cast<unsigned>(k < 0 ? -k : k);
    // Three digits; only extended values beyond 1e±999 need a fourth.
    const int width = magnitude >= 1000 ? 4 : 3;
    WriteDigitsBackward(p + width, magnitude, width);
    p += width;
  }
  *p++ = ' ';
  out.Append(std::string_view(text, static_cast<size_t>(p - text)));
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
    AppendFreeForm(parts.negative, RoundTo16(value, parts), text);
  }
  return text;
}

}  // namespace textio
