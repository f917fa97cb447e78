// The shortest text of a float that reads back to it.
#include "tools/shortest_number.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "textio/number_store.h"
#include "textio/number_syntax.h"

namespace tools {
namespace {

// digits: the significant digits, no trailing zero; the value is 0.d1d2… × 10^(exponent + 1).
std::string Render(bool negative, const std::string& digits, int exponent) {
  std::string text = negative ? "-" : "";
  const int count = static_cast<int>(digits.size());
  if (exponent >= -4 && exponent <= 15) {
    if (exponent < 0) {
      text += "0.";
      text.append(static_cast<size_t>(-exponent - 1), '0');
      text += digits;
    } else if (count <= exponent + 1) {
      text += digits;
      text.append(static_cast<size_t>(exponent + 1 - count), '0');
    } else {
      text.append(digits, 0, static_cast<size_t>(exponent + 1));
      text += '.';
      text.append(digits, static_cast<size_t>(exponent + 1));
    }
  } else {
    text += digits[0];
    if (count > 1) {
      text += '.';
      text.append(digits, 1);
    }
    text += 'E';
    text += std::to_string(exponent);
  }
  return text;
}

}  // namespace

bool ReadsBackAs(std::string_view text, float value) {
  const std::optional<float> stored = textio::StoreReal(textio::ParseNumber(text));
  return stored && *stored == value;
}

std::string ShortestText(float value) {
  if (value == 0) return "0";
  // Nine significant digits always suffice for a correctly rounded reader; the program's
  // reader rounds twice for the largest powers of ten, so a few more are tried before giving up.
  for (int precision = 1; precision <= 17; ++precision) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.*E", precision - 1, static_cast<double>(value));
    const std::string scientific = buffer;  // [-]d[.ddd]E±xx
    const bool negative = scientific[0] == '-';
    const size_t e = scientific.find('E');
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; ++i) {
      if (scientific[i] != '.') digits += scientific[i];
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int exponent = std::atoi(scientific.c_str() + e + 1);
    std::string text = Render(negative, digits, exponent);
    if (ReadsBackAs(text, value)) return text;
  }
  throw std::logic_error("no decimal text reads back as " + std::to_string(value));
}

}  // namespace tools
