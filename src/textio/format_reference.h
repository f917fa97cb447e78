// Slow reference forms of numbers for the tests: the free form and picture rules applied to
// text, with the C library's exact conversion as the only arithmetic.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "model/extended.h"

namespace textio::reference {

using pipesurge::Ext;

// Keeps digits after a point up to the last nonzero one, and the point only if one remains.
inline std::string DropTrailingZeros(std::string body) {
  if (body.find('.') == std::string::npos) return body;
  while (body.back() == '0') body.pop_back();
  if (body.back() == '.') body.pop_back();
  return body;
}

inline std::string FreeForm(Ext value) {
  if (value == 0) return " 0 ";
  const std::string sign = std::signbit(value) ? "-" : " ";
  const Ext magnitude = std::fabs(value);
  char text[64];
  if (magnitude < 0x1p52L && magnitude == std::trunc(magnitude)) {
    std::snprintf(text, sizeof text, "%.0Lf", magnitude);
    return sign + text + " ";
  }
  std::snprintf(text, sizeof text, "%.15Le", magnitude);
  const std::string digits = std::string(1, text[0]) + std::string(text + 2, 15);
  const int q = std::atoi(text + 18) - 15;  // the magnitude is digits × 10^q
  std::string body;
  if (q == 0) {
    body = digits;
  } else if (q >= -16 && q <= -1) {
    body = DropTrailingZeros(digits.substr(0, 16 + q) + "." + digits.substr(16 + q));
  } else {
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "E%c%03d", q + 15 < 0 ? '-' : '+', std::abs(q + 15));
    body = DropTrailingZeros(digits.substr(0, 1) + "." + digits.substr(1)) + exponent;
  }
  return sign + body + " ";
}

// Reads the free form back as sign, digits and point, then cuts, rounds and aligns.
inline std::string PictureOfFreeForm(const std::string& free_form, int before, int after) {
  bool negative = free_form[0] == '-';
  std::string body = free_form.substr(1, free_form.size() - 2);
  int exponent = 0;
  if (const size_t e = body.find('E'); e != std::string::npos) {
    exponent = std::atoi(body.c_str() + e + 1);
    body.resize(e);
  }
  std::string digits;
  int point;  // digits before the point
  if (const size_t dot = body.find('.'); dot != std::string::npos) {
    digits = body.substr(0, dot) + body.substr(dot + 1);
    point = static_cast<int>(dot);
  } else {
    digits = body;
    point = static_cast<int>(body.size());
  }
  if (exponent < -36) {
    digits.assign(1, '0');
    point = 1;
    exponent = 0;
    negative = false;
  }
  point += exponent;
  if (point < 0) {
    digits.insert(0, static_cast<size_t>(-point), '0');
    point = 0;
  }
  if (point > static_cast<int>(digits.size())) digits.resize(static_cast<size_t>(point), '0');
  std::string integer = digits.substr(0, static_cast<size_t>(point));
  std::string decimals = digits.substr(static_cast<size_t>(point));
  if (static_cast<int>(decimals.size()) <= after) {
    decimals.resize(static_cast<size_t>(after), '0');
  } else {
    const char first_cut = decimals[static_cast<size_t>(after)];
    decimals.resize(static_cast<size_t>(after));
    if (first_cut >= '5') {
      std::string kept = integer + decimals;
      int i = static_cast<int>(kept.size()) - 1;
      while (i >= 0 && kept[static_cast<size_t>(i)] == '9') kept[static_cast<size_t>(i--)] = '0';
      if (i >= 0) {
        ++kept[static_cast<size_t>(i)];
      } else {
        kept.insert(kept.begin(), '1');
      }
      integer = kept.substr(0, kept.size() - static_cast<size_t>(after));
      decimals = kept.substr(kept.size() - static_cast<size_t>(after));
    }
  }
  if (integer.empty()) integer.assign(1, '0');
  const int integer_digits = static_cast<int>(integer.size());
  if (integer_digits > before || (integer_digits == before && negative)) {
    return std::string(1, '%').append(free_form, free_form[0] == ' ' ? 1 : 0);
  }
  std::string field = (negative ? "-" : "") + integer + "." + decimals;
  return std::string(static_cast<size_t>(before + 1 + after) - field.size(), ' ') + field;
}

inline std::string Picture(Ext value, int before, int after) {
  return PictureOfFreeForm(FreeForm(value), before, after);
}

// An extended value from its fields.
inline Ext MakeExt(bool negative, int biased_exponent, uint64_t mantissa) {
  unsigned char bytes[sizeof(Ext)] = {};
  std::memcpy(bytes, &mantissa, 8);
  const unsigned top = static_cast<unsigned>(biased_exponent) | (negative ? 0x8000u : 0u);
  bytes[8] = static_cast<unsigned char>(top & 0xff);
  bytes[9] = static_cast<unsigned char>(top >> 8);
  Ext value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// Values for cross-checks: what the screens and result files show (flows, pressures, times as
// floats and as the extended products formatted from them), the hard cases of rounding (exact
// ties at the 16th digit, neighbours of powers of ten, of the 1e-36 sign limit and of picture
// half-way points), and extended values of every magnitude.
inline std::vector<Ext> CrossCheckValues() {
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto sign = [&](Ext v) { return (rng() & 1) ? -v : v; };
  auto log_uniform = [&](double lo, double hi) { return lo * std::pow(hi / lo, unit(rng)); };
  std::vector<Ext> values;
  for (int i = 0; i < 8000; ++i) {
    const float flow = static_cast<float>(sign(log_uniform(1e-9, 1e3)));  // m³/s and l/s
    values.push_back(flow);
    values.push_back(Ext{flow} * 1000);
    const float pressure = static_cast<float>(sign(1e7 * unit(rng)));  // Pa
    values.push_back(pressure);
    values.push_back(Ext{pressure} / 1000);
    values.push_back(Ext{pressure} * 0.001);
  }
  float time = 0;
  for (int i = 0; i <= 101000; i += 7) {
    values.push_back(static_cast<float>(i * 0.0001));
    time += 0.0007f;
    values.push_back(time);
  }
  // Every finite float, by bit pattern.
  for (int i = 0; i < 8000; ++i) {
    uint32_t bits = static_cast<uint32_t>(rng());
    if (((bits >> 23) & 0xff) == 0xff) bits ^= 0x40000000u;
    float f;
    std::memcpy(&f, &bits, 4);
    values.push_back(f);
  }
  // Extended values over the whole range, and densely around the limits of the fast path.
  for (int i = 0; i < 6000; ++i) {
    const uint64_t mantissa = rng() | (uint64_t{1} << 63);
    values.push_back(MakeExt(rng() & 1, 1 + static_cast<int>(rng() % 0x7ffe), mantissa));
    values.push_back(MakeExt(rng() & 1, 16383 - 48 + static_cast<int>(rng() % 110), mantissa));
    values.push_back(MakeExt(rng() & 1, 0, rng() >> (1 + rng() % 63)));  // subnormal
  }
  // Exact ties at the 16th digit: M × 2^-j with M odd and M × 5^j of 17 digits.
  for (int i = 0; i < 6000; ++i) {
    const int j = 1 + static_cast<int>(rng() % 27);
    uint64_t p5 = 1;
    for (int n = 0; n < j; ++n) p5 *= 5;
    const uint64_t lo = (10000000000000000ull + p5 - 1) / p5;
    const uint64_t hi = std::min<uint64_t>(99999999999999999ull / p5, ~uint64_t{0} >> 1);
    if (lo > hi) continue;
    const uint64_t m = (lo + rng() % (hi - lo + 1)) | 1;
    if (m > hi) continue;
    values.push_back(sign(std::ldexp(static_cast<Ext>(m), -j)));
  }
  // Neighbours of powers of ten, as extended values and as floats.
  for (int p = -45; p <= 25; ++p) {
    char text[16];
    std::snprintf(text, sizeof text, "1e%d", p);
    Ext below = std::strtold(text, nullptr);
    Ext above = below;
    float below_f = std::strtof(text, nullptr);
    float above_f = below_f;
    for (int n = 0; n < 4; ++n) {
      values.push_back(below);
      values.push_back(above);
      values.push_back(sign(below_f));
      values.push_back(sign(above_f));
      below = std::nextafter(below, Ext{0});
      above = std::nextafter(above, Ext{1e30L});
      below_f = std::nextafter(below_f, 0.0f);
      above_f = std::nextafter(above_f, 1e30f);
    }
  }
  // Around the sign limit of pictures: the free-form exponent -36 starts at 9.9999999999999995e-37.
  Ext limit_below = 9.9999999999999995e-37L;
  Ext limit_above = limit_below;
  for (int n = 0; n < 200; ++n) {
    values.push_back(-limit_below);
    values.push_back(-limit_above);
    limit_below = std::nextafter(limit_below, Ext{0});
    limit_above = std::nextafter(limit_above, Ext{1});
  }
  for (int i = 0; i < 2000; ++i) values.push_back(sign(log_uniform(5e-37, 2e-36)));
  // Half-way points and carries of the pictures' decimals: (n + 1/2) / 10^R and n - 10^-R/2.
  for (int i = 0; i < 4000; ++i) {
    const int r = 1 + static_cast<int>(rng() % 4);
    const double scale = std::pow(10.0, r);
    const double n = std::floor(log_uniform(1, 1e7));
    values.push_back(static_cast<float>(sign((n + 0.5) / scale)));
    values.push_back(sign((n + 0.5L) / scale));
    values.push_back(static_cast<float>(sign(std::pow(10.0, rng() % 8) - 0.5 / scale)));
  }
  return values;
}

}  // namespace textio::reference
