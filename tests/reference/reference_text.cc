#include "reference_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace reference {
namespace {

constexpr int kSignificantDigits = 16;

// A positive value as its complete decimal expansion: digits d1 d2 ... (d1 not 0) and the
// exponent of d1, value = d1.d2d3... x 10^exponent.
struct ExactDecimal {
  std::string digits;
  int exponent = 0;
};

ExactDecimal ExactDigits(Ext magnitude) {
  // magnitude = M * 2^(e - 64) with M below 2^64: its expansion has at most about 20 + |e - 64|
  // significant digits, so this precision makes the C library print every one of them and
  // round nothing.
  int e = 0;
  std::frexp(magnitude, &e);
  const int precision = 30 + std::abs(e - 64);
  std::vector<char> text(static_cast<size_t>(precision) + 64);
  std::snprintf(text.data(), text.size(), "%.*Le", precision, magnitude);
  const std::string s(text.data());
  const size_t mark = s.find('e');
  ExactDecimal out;
  out.digits = s.substr(0, 1) + s.substr(2, mark - 2);
  out.exponent = std::atoi(s.c_str() + mark + 1);
  return out;
}

// Adds one to the last digit; true when the carry runs out of the first digit (all nines).
bool Increment(std::string& digits) {
  for (size_t k = digits.size(); k-- > 0;) {
    if (digits[k] != '9') {
      ++digits[k];
      return false;
    }
    digits[k] = '0';
  }
  return true;
}

// Rounded to 16 significant digits, an exact tie going to the even 16th digit.
ExactDecimal RoundToSixteen(const ExactDecimal& exact) {
  ExactDecimal out{exact.digits.substr(0, kSignificantDigits), exact.exponent};
  out.digits.resize(kSignificantDigits, '0');
  const std::string rest =
      exact.digits.size() > kSignificantDigits ? exact.digits.substr(kSignificantDigits) : "";
  bool up = false;
  if (!rest.empty()) {
    if (rest[0] > '5') {
      up = true;
    } else if (rest[0] == '5') {
      const bool beyond_half = rest.find_first_not_of('0', 1) != std::string::npos;
      const bool odd = (out.digits.back() - '0') % 2 == 1;
      up = beyond_half || odd;
    }
  }
  if (up && Increment(out.digits)) {
    out.digits = "1" + std::string(kSignificantDigits - 1, '0');
    ++out.exponent;
  }
  return out;
}

std::string DropTrailingZeros(std::string digits) {
  const size_t last = digits.find_last_not_of('0');
  return last == std::string::npos ? std::string() : digits.substr(0, last + 1);
}

std::string FreeBody(Ext magnitude) {
  if (magnitude == 0) return "0";
  if (magnitude == std::trunc(magnitude) && magnitude < 0x1p52L) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0Lf", magnitude);
    return text;
  }
  const ExactDecimal rounded = RoundToSixteen(ExactDigits(magnitude));
  const std::string& d = rounded.digits;
  const int q = rounded.exponent - (kSignificantDigits - 1);
  if (q == 0) return d;
  if (q >= -16 && q <= -1) {
    const size_t whole = static_cast<size_t>(kSignificantDigits + q);
    const std::string fraction = DropTrailingZeros(d.substr(whole));
    return d.substr(0, whole) + (fraction.empty() ? "" : "." + fraction);
  }
  const std::string tail = DropTrailingZeros(d.substr(1));
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "E%c%03d", rounded.exponent < 0 ? '-' : '+',
                std::abs(rounded.exponent));
  return d.substr(0, 1) + (tail.empty() ? "" : "." + tail) + exponent;
}

}  // namespace

std::string FreeForm(Ext value) {
  if (!std::isfinite(value)) throw std::runtime_error("a value that is not finite reached a text");
  std::string text(1, value < 0 ? '-' : ' ');
  text.append(FreeBody(std::fabs(value)));
  text.push_back(' ');
  return text;
}

std::string Picture(Ext value, int left, int right) {
  const std::string free_form = FreeForm(value);
  bool negative = free_form[0] == '-';
  const std::string body = free_form.substr(1, free_form.size() - 2);

  // Read the free form back as a digit string and the place of the point in it.
  std::string digits;
  int point = 0;  // digits before the point; negative or beyond the string when scientific
  const size_t mark = body.find('E');
  if (mark != std::string::npos) {
    const int exponent = std::atoi(body.c_str() + mark + 1);
    std::string mantissa = body.substr(0, mark);
    const size_t dot = mantissa.find('.');
    if (dot != std::string::npos) mantissa.erase(dot, 1);
    digits = mantissa;
    point = 1 + exponent;
    if (exponent < -36) {
      digits.clear();
      point = 0;
      negative = false;
    }
  } else {
    const size_t dot = body.find('.');
    digits = dot == std::string::npos ? body : body.substr(0, dot) + body.substr(dot + 1);
    point = dot == std::string::npos ? static_cast<int>(body.size()) : static_cast<int>(dot);
  }

  std::string whole;
  std::string fraction;
  if (point <= 0) {
    fraction = std::string(static_cast<size_t>(-point), '0') + digits;
  } else if (static_cast<size_t>(point) >= digits.size()) {
    whole = digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
  } else {
    whole = digits.substr(0, static_cast<size_t>(point));
    fraction = digits.substr(static_cast<size_t>(point));
  }

  // Half up in magnitude, judged by the first dropped digit alone.
  const size_t kept = static_cast<size_t>(right);
  bool up = false;
  if (fraction.size() > kept) {
    up = fraction[kept] >= '5';
    fraction.resize(kept);
  }
  fraction.resize(kept, '0');
  if (up) {
    std::string number = whole + fraction;
    if (Increment(number)) number.insert(number.begin(), '1');
    whole = number.substr(0, number.size() - kept);
    fraction = number.substr(number.size() - kept);
  }
  if (whole.empty()) whole.push_back('0');

  const size_t room = static_cast<size_t>(left);
  if (whole.size() > room || (whole.size() == room && negative)) {
    // The free form without its leading blank: a minus sign stays.
    std::string overflow = "%";
    overflow.append(free_form, free_form[0] == ' ' ? 1 : 0);
    return overflow;
  }
  std::string field = negative ? "-" : "";
  field.append(whole).append(".").append(fraction);
  const size_t width = static_cast<size_t>(left + 1 + right);
  return std::string(width - field.size(), ' ') + field;
}

}  // namespace reference
