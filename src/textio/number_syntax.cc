// Reading a number from text: the decimal form with its exponent, and the "&" forms.
#include "textio/number_syntax.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace textio {
namespace {

constexpr int kMaxDigits = kMaxNumberDigits;
constexpr int kMaxExponent = 324;
constexpr int kMaxPower = 306;
// 10^27 = 2^27 * 5^27 and 5^27 < 2^64: every power up to it is exact in the 64-bit mantissa.
constexpr int kLastExactPower = 27;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// 10^k for k = 0..306: exact products up to 10^27, beyond that the correctly rounded value, so
// a value read takes at most one more rounding than the exact quotient or product would.
Ext PowerOfTen(int k) {
  static const std::array<Ext, kMaxPower + 1> table = [] {
    std::array<Ext, kMaxPower + 1> powers{};
    powers[0] = 1;
    for (int i = 1; i <= kLastExactPower; ++i) powers[i] = powers[i - 1] * 10;
    // No decimal point in the text, so the locale cannot change what strtold reads.
    for (int i = kLastExactPower + 1; i <= kMaxPower; ++i) {
      powers[i] = std::strtold(("1e" + std::to_string(i)).c_str(), nullptr);
    }
    return powers;
  }();
  return table[k];
}

// The value of a base digit in any case, or -1.
int DigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return -1;
}

// text begins with "&".
Ext ParseBased(std::string_view text) {
  size_t i = 1;
  int base = 8;
  if (i < text.size()) {
    switch (text[i]) {
      case 'H':
      case 'h':
        base = 16;
        ++i;
        break;
      case 'B':
      case 'b':
        base = 2;
        ++i;
        break;
      case 'O':
      case 'o':
      case 'Q':
      case 'q':
        ++i;
        break;
      default:
        break;
    }
  }
  uint32_t pattern = 0;
  bool any_digit = false;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i]);
    if (digit < 0 || digit >= base) break;
    pattern = pattern * base + digit;
    if (pattern > 0xFFFF) return 0;
    any_digit = true;
  }
  if (!any_digit) return 0;
  return pattern >= 0x8000 ? static_cast<Ext>(static_cast<int>(pattern) - 0x10000)
                           : static_cast<Ext>(pattern);
}

Ext ParseDecimal(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  uint64_t digits = 0;
  int digit_count = 0;  // stops counting one past the limit
  int after_point = 0;
  bool seen_point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      if (digit_count < kMaxDigits) {
        digits = digits * 10 + static_cast<uint64_t>(c - '0');
        if (seen_point) ++after_point;
      }
      if (digit_count <= kMaxDigits) ++digit_count;
    } else if (c == '.' && !seen_point) {
      seen_point = true;
    } else {
      break;
    }
  }
  if (digit_count == 0 || digit_count > kMaxDigits) return 0;

  int exponent = 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    ++i;
    bool negative_exponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      negative_exponent = text[i] == '-';
      ++i;
    }
    bool any_digit = false;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      // Held just above the limit however many digits follow, so it cannot overflow.
      if (exponent <= kMaxExponent) exponent = exponent * 10 + (text[i] - '0');
      any_digit = true;
    }
    if (!any_digit || exponent > kMaxExponent) return 0;
    if (negative_exponent) exponent = -exponent;
  }

  const int power = exponent - after_point;
  if (power < -kMaxPower || power > kMaxPower || digits == 0) return 0;
  // The digits convert exactly and the power is exact up to 10^27, so the product or quotient
  // is the only rounding there; never through double, which would round a second time.
  const Ext magnitude = power >= 0 ? static_cast<Ext>(digits) * PowerOfTen(power)
                                   : static_cast<Ext>(digits) / PowerOfTen(-power);
  return negative ? -magnitude : magnitude;
}

}  // namespace

Ext ParseNumber(std::string_view text) {
  if (!text.empty() && text.front() == '&') return ParseBased(text);
  return ParseDecimal(text);
}

WholeNumber ReadWholeNumber(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  int digits = 0;
  bool nonzero = false;
  bool seen_point = false;
  for (; i < text.size(); ++i) {
    if (IsDigit(text[i])) {
      ++digits;
      nonzero = nonzero || text[i] != '0';
    } else if (text[i] == '.' && !seen_point) {
      seen_point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return {NumberFault::kNotANumber};
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t exponent_start = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    if (i == exponent_start) return {NumberFault::kExponentWithoutDigits};
  }
  if (i != text.size()) return {NumberFault::kNotANumber};
  if (digits > kMaxDigits) return {NumberFault::kTooManyDigits};
  const Ext value = ParseDecimal(text);
  if (value == 0 && nonzero) return {NumberFault::kOutOfRange};
  return {NumberFault::kNone, value};
}

Ext ParseAnswer(std::string_view answer) {
  const size_t start = answer.find_first_not_of(" \t\n");
  if (start == std::string_view::npos) return 0;
  return ParseNumber(answer.substr(start));
}

}  // namespace textio
