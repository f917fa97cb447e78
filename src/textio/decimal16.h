// The magnitude of an extended value rounded exactly to 16 significant decimal digits, and the
// free-form text made from them: the common ground of the free form and the pictures.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "model/extended.h"
#include "textio/number_text.h"

namespace textio {

using pipesurge::Ext;
using U128 = unsigned __int128;

// The fields of the x87 80-bit format, read from its bytes so that no floating-point
// operation (and no trap) is involved.
struct ExtParts {
  uint64_t mantissa;    // the integer bit is bit 63 in every normal value
  int biased_exponent;  // 0: zero or subnormal; 0x7fff: infinity or NaN
  bool negative;
};

inline ExtParts SplitExt(Ext value) {
  unsigned char bytes[sizeof(Ext)];
  std::memcpy(bytes, &value, sizeof bytes);
  ExtParts parts;
  std::memcpy(&parts.mantissa, bytes, 8);
  const unsigned top = bytes[8] | (unsigned{bytes[9]} << 8);
  parts.biased_exponent = static_cast<int>(top & 0x7fff);
  parts.negative = (top >> 15) != 0;
  return parts;
}

constexpr int kExtBias = 16383;

// Infinities, NaNs and the encodings the x87 refuses (an unset integer bit): text only.
inline bool IsNotANumberToFormat(const ExtParts& p) {
  return p.biased_exponent == 0x7fff || (p.biased_exponent != 0 && (p.mantissa >> 63) == 0);
}

// A nonzero magnitude rounded to nearest, ties to even: digits × 10^(exponent − 15) with
// 10^15 <= digits < 10^16, so `exponent` is the exponent of the scientific notation.
struct Decimal16 {
  uint64_t digits;
  int exponent;
};

inline constexpr std::array<uint64_t, 20> kPow10 = [] {
  std::array<uint64_t, 20> p{};
  p[0] = 1;
  for (size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}();

// 5^27 is the highest power of five below 2^64.
inline constexpr std::array<uint64_t, 28> kPow5 = [] {
  std::array<uint64_t, 28> p{};
  p[0] = 1;
  for (size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 5;
  return p;
}();

constexpr int kFastLowestExponent = -39;  // binary exponents of the fast range
constexpr int kFastHighestExponent = 49;

// floor(b·log10 2) for |b| up to well beyond the fast range.
constexpr int EstimateDecimalExponent(int binary_exponent) {
  return (binary_exponent * 78913) >> 18;
}

// For each binary exponent b of the fast range: the highest mantissa m with
// m × 2^(b − 63) < 10^(est + 1), so that k = est + (m > limit); all ones when the binade holds
// no power of ten.
inline constexpr auto kPowerOfTenLimits = [] {
  std::array<uint64_t, kFastHighestExponent - kFastLowestExponent + 1> t{};
  for (int b = kFastLowestExponent; b <= kFastHighestExponent; ++b) {
    const int n = EstimateDecimalExponent(b) + 1;
    // The lowest mantissa reaching 10^n: ceil(10^n × 2^(63 − b)), 63 − b from 14 to 102.
    U128 lowest;
    if (n >= 0) {
      lowest = U128{kPow10[static_cast<size_t>(n)]} << (63 - b);
    } else {
      const U128 d = kPow10[static_cast<size_t>(-n)];
      lowest = ((U128{1} << (63 - b)) + d - 1) / d;
    }
    const U128 limit = lowest - 1;
    t[static_cast<size_t>(b - kFastLowestExponent)] =
        (limit >> 64) != 0 ? ~uint64_t{0} : static_cast<uint64_t>(limit);
  }
  return t;
}();

// Exact integer rounding without a floating-point step: |v| = m × 2^(b − 63), and
// |v| × 10^s = m × 5^s × 2^(b − 63 + s), a 128-bit product shifted right, s = 15 − k. The
// decimal exponent k (est or est + 1) comes from a table of limits first, so one product is
// formed. Covers normal values with 2^-39 <= |v| < 2^50 (about 1.8e-12 to 1.1e15); returns
// false elsewhere.
inline bool RoundTo16Fast(uint64_t mantissa, int binary_exponent, Decimal16* out) {
  if (binary_exponent < kFastLowestExponent || binary_exponent > kFastHighestExponent) {
    return false;
  }
  const uint64_t limit =
      kPowerOfTenLimits[static_cast<size_t>(binary_exponent - kFastLowestExponent)];
  const int k = EstimateDecimalExponent(binary_exponent) + (mantissa > limit ? 1 : 0);
  const int scale = 15 - k;                        // 0..27
  const int shift = 63 - binary_exponent - scale;  // 13..76
  const U128 scaled = U128{mantissa} * kPow5[static_cast<size_t>(scale)];
  uint64_t digits = static_cast<uint64_t>(scaled >> shift);
  const U128 rest = scaled & ((U128{1} << shift) - 1);
  const U128 half = U128{1} << (shift - 1);
  digits += (rest > half) | ((rest == half) & (digits & 1));
  int exponent = k;
  if (digits == kPow10[16]) {  // 9999999999999999.5 and above carry into a new digit
    digits = kPow10[15];
    ++exponent;
  }
  *out = {digits, exponent};
  return true;
}

// Any finite nonzero value, through the C library's exact conversion (ties to even in the
// default rounding mode). Slow: for magnitudes outside the fast range.
Decimal16 RoundTo16Slow(Ext value);

inline Decimal16 RoundTo16(Ext value, const ExtParts& parts) {
  Decimal16 d;
  if (parts.biased_exponent != 0 &&
      RoundTo16Fast(parts.mantissa, parts.biased_exponent - kExtBias, &d)) {
    return d;
  }
  return RoundTo16Slow(value);
}

// The free form of a finite nonzero value from its rounded digits; replaces the text of `out`.
void WriteFreeForm(bool negative, Decimal16 d, NumberText& out);

// The text given to an infinity or a NaN, which the run's traps never let through.
void AppendNotANumber(const ExtParts& parts, NumberText& out);

// "00", "01", ... "99".
inline constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> t{};
  for (int i = 0; i < 100; ++i) {
    t[2 * i] = static_cast<char>('0' + i / 10);
    t[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return t;
}();

// The eight decimal digits of x < 10^8, leading zeros included, as the byte values 0..9 of a
// little-endian word: the most significant digit is the lowest byte. Three rounds of splitting
// in parallel lanes (4 + 4, 2 + 2, 1 + 1 digits), each a multiplication by a reciprocal.
inline uint64_t EightDigitValues(uint64_t x) {
  uint64_t v = (x / 10000) | ((x % 10000) << 32);
  const uint64_t hundreds = ((v * 10486) >> 20) & 0x0000007f0000007full;  // lane / 100
  v = hundreds | ((v - 100 * hundreds) << 16);
  const uint64_t tens = ((v * 103) >> 10) & 0x000f000f000f000full;  // lane / 10
  return tens | ((v - 10 * tens) << 8);
}

constexpr uint64_t kAsciiZeros = 0x3030303030303030ull;

// Writes exactly `count` digits of `value` ending just before `end`; returns the first.
inline char* WriteDigitsBackward(char* end, uint64_t value, int count) {
  while (count >= 2) {
    end -= 2;
    std::memcpy(end, &kDigitPairs[2 * (value % 100)], 2);
    value /= 100;
    count -= 2;
  }
  if (count == 1) *--end = static_cast<char>('0' + value % 10);
  return end;
}

// Writes all digits of `value` (one 0 for zero) ending just before `end`; returns the first.
inline char* WriteDigitsBackward(char* end, uint64_t value) {
  while (value >= 100) {
    end -= 2;
    std::memcpy(end, &kDigitPairs[2 * (value % 100)], 2);
    value /= 100;
  }
  if (value >= 10) {
    end -= 2;
    std::memcpy(end, &kDigitPairs[2 * value], 2);
  } else {
    *--end = static_cast<char>('0' + value);
  }
  return end;
}

}  // namespace textio
