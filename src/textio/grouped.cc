// Numbers in groups of three digits.
#include "textio/grouped.h"

#include <cmath>
#include <cstdio>

namespace textio {

std::string Grouped(double value) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.0f", std::fabs(value));
  std::string text = std::round(value) < 0 ? "-" : "";
  const size_t length = std::char_traits<char>::length(digits);
  for (size_t k = 0; k < length; ++k) {
    if (k > 0 && (length - k) % 3 == 0) text += ' ';
    text += digits[k];
  }
  return text;
}

}  // namespace textio
