// FormatPicture(Ext{value} * 1000, picture) and FormatPicture(Ext{value} / 1000, picture) for a
// float value: the screens show flows in l/s and pressures in kPa from floats in m³/s and Pa,
// 505 numbers a step. From a float the picture's rounding can be worked out in integers,
// without the extended product or quotient; both give the same text for every float. Inline,
// so that a constant picture unrolls the digit loops.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "textio/decimal16.h"
#include "textio/number_text.h"
#include "textio/picture.h"
#include "textio/short_field.h"

namespace textio {
namespace thousand_detail {

struct FloatParts {
  bool negative;
  int biased_exponent;  // 0 for zeros and subnormals, 255 for infinities and NaNs
  uint32_t mantissa;  // with the leading bit of a normal float: |value| = mantissa · 2^(e − 150)
};

inline FloatParts SplitFloat(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int biased_exponent = static_cast<int>((bits >> 23) & 0xFF);
  uint32_t mantissa = bits & 0x7FFFFF;
  if (biased_exponent != 0) mantissa |= 0x800000;
  return {(bits >> 31) != 0, biased_exponent, mantissa};
}

inline bool IsShort(Picture picture) { return picture.before + picture.after <= 8; }

}  // namespace thousand_detail

// |value| · 1000 · 10^R is exact in integers, m · 10^(3+R) / 2^k. The free form's 16 digits
// cannot move it across a half: a half is (2n+1)/2, so the distance is at least 2^-(k+1), above
// 3e-14 of the value (m < 2^24, 10^(3+R) <= 10^6), while the 16 digits are within 5e-16 of it.
// An exact half keeps its at most 10 digits in the free form and rounds up in both. So the
// picture rounds the exact value half up: floor(x + 1/2).
//
// Writes the text at `text` (room for width + 8 bytes) and returns true, or returns false when
// the value needs the general path (the overflow form among others).
inline bool ThousandfoldInPlace(float value, Picture picture, char* text) {
  using namespace thousand_detail;
  const FloatParts f = SplitFloat(value);
  if (!IsShort(picture) || picture.after > 3) return false;
  if (f.biased_exponent == 0) {
    return f.mantissa == 0 && ShortField(false, 0, picture, text);  // no sign on a zero
  }
  if (f.biased_exponent >= 150) return false;
  // |value| < 2^23. The product has at most 38 significant bits (10^6 = 2^6 · 15625), so it is
  // exact in double, and so is its sum with 1/2 from x >= 1/4 on; below, the sum stays under 1.
  // The truncation is floor(x + 1/2).
  const double x = std::fabs(static_cast<double>(value)) *
                   static_cast<double>(kPow10[static_cast<size_t>(3 + picture.after)]);
  const uint64_t scaled = static_cast<uint64_t>(x + 0.5);
  // A negative value keeps its sign even where it shows as zero: 1000 times a normal float is
  // far above the free form's smallest exponent.
  return ShortField(f.negative, scaled, picture, text);
}

// |value| / 1000 · 10^R rounded half up is floor((floor(|value|) + D/2) / D), D = 10^(3−R),
// for R <= 2. The fraction of |value| cannot carry the sum over a multiple of D, as D/2 is a
// whole number. A half, |value| / D = n + 1/2, needs |value| a whole number; its quotient by 1000
// has at most 16 digits, which the free form keeps, and rounds up. Otherwise the distance from
// a half is at least 1/(D·2^k), 2^-24 of the value or more, far beyond the free form's rounding
// and the 2^-64 of the extended quotient.
inline bool ThousandthInPlace(float value, Picture picture, char* text) {
  using namespace thousand_detail;
  const FloatParts f = SplitFloat(value);
  if (!IsShort(picture) || picture.after > 2) return false;
  if (f.biased_exponent == 0) return f.mantissa == 0 && ShortField(false, 0, picture, text);
  if (f.biased_exponent >= 150 + 39) return false;
  const uint64_t whole = static_cast<uint64_t>(std::fabs(value));  // floor(|value|), |value| < 2^39
  // Below 1 Pa the sign of a negative zero depends on the free form's exponent.
  if (whole == 0 && f.negative) return false;
  const uint64_t scaled = picture.after == 2   ? (whole + 5) / 10
                          : picture.after == 1 ? (whole + 50) / 100
                                               : (whole + 500) / 1000;
  return ShortField(f.negative, scaled, picture, text);
}

inline NumberText FormatThousandfold(float value, Picture picture) {
  NumberText out;
  if (ThousandfoldInPlace(value, picture, out.Blanks(static_cast<size_t>(picture.width())))) {
    return out;
  }
  out = FormatPicture(Ext{value} * 1000, picture);
  return out;
}

inline NumberText FormatThousandth(float value, Picture picture) {
  NumberText out;
  if (ThousandthInPlace(value, picture, out.Blanks(static_cast<size_t>(picture.width())))) {
    return out;
  }
  out = FormatPicture(Ext{value} / 1000, picture);
  return out;
}

}  // namespace textio
