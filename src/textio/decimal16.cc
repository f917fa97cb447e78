// The slow, exact rounding to 16 digits for magnitudes outside the fast integer range.
#include "textio/decimal16.h"

#include <cstdio>

namespace textio {

Decimal16 RoundTo16Slow(Ext value) {
  // "d.ddddddddddddddde±XX[XX]": glibc converts exactly and rounds ties to even.
  char text[48];
  std::snprintf(text, sizeof text, "%.15Le", value);
  const char* p = text[0] == '-' ? text + 1 : text;
  uint64_t digits = static_cast<uint64_t>(p[0] - '0');
  for (int i = 2; i <= 16; ++i) digits = digits * 10 + static_cast<uint64_t>(p[i] - '0');
  p += 18;  // past "e"
  const bool negative_exponent = *p == '-';
  int exponent = 0;
  for (++p; *p >= '0' && *p <= '9'; ++p) exponent = exponent * 10 + (*p - '0');
  return {digits, negative_exponent ? -exponent : exponent};
}

}  // namespace textio
