// Picture formatting: the 16-digit free form cut to the picture's decimals, right-aligned.
#include "textio/picture.h"

#include "textio/decimal16.h"
#include "textio/free_form.h"
#include "textio/short_field.h"

namespace textio {
namespace {

// n / 10^j without a hardware division (Granlund and Montgomery): exact for n < 2^60, which
// covers every scaled field of up to 18 digits.
struct Reciprocal {
  uint64_t multiplier;
  int shift;
};

constexpr int kDividendBits = 60;

inline constexpr std::array<Reciprocal, 19> kPow10Reciprocals = [] {
  std::array<Reciprocal, 19> table{};
  for (size_t j = 0; j < table.size(); ++j) {
    const uint64_t d = kPow10[j];
    int l = 0;
    while ((U128{1} << l) < d) ++l;  // ceil(log2 d)
    const U128 two_n_l = U128{1} << (kDividendBits + l);
    const U128 m = (two_n_l + d - 1) / d;
    if (m * d - two_n_l > (U128{1} << l) || (m >> 64) != 0) throw "no exact reciprocal";
    table[j] = {static_cast<uint64_t>(m), kDividendBits + l};
  }
  return table;
}();

inline uint64_t DivPow10(uint64_t n, int j) {
  const Reciprocal r = kPow10Reciprocals[static_cast<size_t>(j)];
  return static_cast<uint64_t>((U128{n} * r.multiplier) >> r.shift);
}

// The same for j >= 1, whose shift is at least 64: one multiplication and one plain shift.
inline uint64_t DivPow10AtLeast10(uint64_t n, int j) {
  const Reciprocal r = kPow10Reciprocals[static_cast<size_t>(j)];
  return static_cast<uint64_t>((U128{n} * r.multiplier) >> 64) >> (r.shift - 64);
}

NumberText Overflow(const Ext& value) {
  NumberText text;
  text.Append('%');
  const NumberText free_form = FormatFree(value);
  std::string_view body = free_form.view();
  if (body.front() == ' ') body.remove_prefix(1);
  text.Append(body);
  return text;
}

// Whether x has at most n digits.
inline bool FitsDigits(uint64_t x, int n) { return n >= 19 || x < kPow10[static_cast<size_t>(n)]; }

// The field of `scaled` = the rounded value × 10^R, for pictures of at most 18 digits.
NumberText Field(bool negative, uint64_t scaled, Picture picture, const Ext& value) {
  const int before = picture.before;
  const int after = picture.after;
  // Every path returns `out` itself, so that it is built in the caller's place: a copy of a
  // buffer just written byte by byte stalls on store forwarding.
  NumberText out;
  if (before + after <= 8) {
    if (!ShortField(negative, scaled, picture, out)) out = Overflow(value);
    return out;
  }
  uint64_t integer = 0;
  uint64_t decimals = 0;
  if (scaled != 0) {  // a zero may come with a picture wider than the tables
    integer = DivPow10AtLeast10(scaled, after);
    decimals = scaled - integer * kPow10[static_cast<size_t>(after)];
  }
  if (!FitsDigits(integer, before) ||
      (negative && (before == 1 || !FitsDigits(integer, before - 1)))) {
    out = Overflow(value);
    return out;
  }
  char* const text = out.Blanks(static_cast<size_t>(picture.width()));
  if (before <= 8 && after <= 8) {
    // As above, in two words: the integer part ends at the point, the decimals follow it.
    const uint64_t values = EightDigitValues(integer);
    const int lead = __builtin_ctzll(values | (uint64_t{1} << 56)) / 8;
    const uint64_t keep = ~uint64_t{0} << (8 * lead);
    uint64_t word = ((values + kAsciiZeros) & keep) | (0x2020202020202020ull & ~keep);
    if (negative) word ^= uint64_t{' ' ^ '-'} << (8 * (lead - 1));
    word >>= 8 * (8 - before);
    std::memcpy(text, &word, 8);
    text[before] = '.';
    const uint64_t decimal_word = (EightDigitValues(decimals) + kAsciiZeros) >> (8 * (8 - after));
    std::memcpy(text + before + 1, &decimal_word, 8);
  } else {
    char* p = WriteDigitsBackward(text + picture.width(), decimals, after);
    *--p = '.';
    p = WriteDigitsBackward(p, integer);
    if (negative) *--p = '-';
  }
  return out;
}

// Wider pictures (19 digits and more) work on the digit string itself.
NumberText WideField(bool negative, Decimal16 d, Picture picture, Ext value) {
  char digits[16];
  WriteDigitsBackward(digits + 8, d.digits / kPow10[8], 8);
  WriteDigitsBackward(digits + 16, d.digits % kPow10[8], 8);
  const int k = d.exponent;  // below picture.before here
  // The digit of weight 10^w is digits[k − w]; beyond the 16 digits it is a zero.
  auto digit = [&](int w) { return (k - w >= 0 && k - w < 16) ? digits[k - w] : '0'; };
  const int top = k > 0 ? k : 0;
  char kept[72];
  char* const first = kept + 1;  // kept[0] takes a carry out of the first digit
  int count = 0;
  for (int w = top; w >= -picture.after; --w) first[count++] = digit(w);
  char* begin = first;
  if (digit(-picture.after - 1) >= '5') {
    int i = count - 1;
    while (i >= 0 && first[i] == '9') first[i--] = '0';
    if (i >= 0) {
      ++first[i];
    } else {
      *--begin = '1';
    }
  }
  const int integer_digits = static_cast<int>(first + top + 1 - begin);
  if (integer_digits > picture.before || (integer_digits == picture.before && negative)) {
    return Overflow(value);
  }
  char text[NumberText::kCapacity];
  std::memset(text, ' ', sizeof text);
  char* p = text + picture.width() - picture.after;
  std::memcpy(p, first + top + 1, static_cast<size_t>(picture.after));
  *--p = '.';
  p -= integer_digits;
  std::memcpy(p, begin, static_cast<size_t>(integer_digits));
  if (negative) *--p = '-';
  NumberText out;
  out.Append(std::string_view(text, static_cast<size_t>(picture.width())));
  return out;
}

NumberText FromDecimal(bool negative, Decimal16 d, Picture picture, Ext value) {
  if (d.exponent < -36) return Field(false, 0, picture, value);
  // The integer part has at least k + 1 digits, and rounding only adds to it.
  if (d.exponent >= picture.before) return Overflow(value);
  if (picture.before + picture.after > 18) return WideField(negative, d, picture, value);
  // The kept digits are digits / 10^cut, rounded half up by the first cut digit alone.
  const int cut = 15 - d.exponent - picture.after;
  uint64_t scaled;
  if (cut <= 0) {
    scaled = d.digits * kPow10[static_cast<size_t>(-cut)];
  } else if (cut > 16) {
    scaled = 0;  // the first cut digit is a zero in front of the first digit
  } else {
    const uint64_t with_cut_digit = DivPow10(d.digits, cut - 1);
    scaled = with_cut_digit / 10 + (with_cut_digit % 10 >= 5 ? 1 : 0);
  }
  return Field(negative, scaled, picture, value);
}

// The picture's rounding taken straight from the binary value: floor(|v| × 10^R + 1/2). It
// equals the rounding of the 16-digit free form unless |v| × 10^R + 1/2 lies within that
// form's rounding error of an integer: the error is at most half a unit of the 16th digit,
// below |v| × 10^R × 0.5e-15 < |v| × 10^R × 2^-49. Those rare values (exact halves among them)
// return false and take the digit route, and so do magnitudes outside 2^-39..2^63.
inline bool ScaleDirectly(uint64_t mantissa, int binary_exponent, int after, uint64_t* scaled) {
  if (binary_exponent < -39 || binary_exponent > 62) return false;
  const int shift = 63 - binary_exponent;  // |v| = mantissa / 2^shift, shift 1..102
  const U128 y = U128{mantissa} * kPow10[static_cast<size_t>(after)];  // after <= 18
  const U128 one = U128{1} << shift;
  const U128 z = y + (one >> 1);
  const U128 fraction = z & (one - 1);
  const U128 margin = (y >> 49) + 1;
  if (fraction < margin || one - fraction <= margin) return false;
  const U128 n = z >> shift;
  // 10^18 or more overflows every picture of at most 18 digits, and stays in the range of
  // the exact division.
  *scaled = n >= kPow10[18] ? kPow10[18] : static_cast<uint64_t>(n);
  return true;
}

// ScaleDirectly in 64 bits for pictures of at most 7 decimals, from the top 40 bits of the
// mantissa: the 24 bits left out change |v| × 10^R by less than 2^-39 of it, so the margin
// around integers widens to |v| × 10^R × 2^-38 (at most 1e-3 of the values that fill all 8
// digits fall into it, far fewer of shorter ones). Magnitudes below 2^-26 give 0 here (|v| × 10^R <
// 0.15 + 1/2 cannot reach 1); false for those in between and for magnitudes from 2^39, which
// overflow such a picture.
inline bool ScaleShort(uint64_t mantissa, int binary_exponent, int after, uint64_t* scaled) {
  if (binary_exponent <= -27) {
    *scaled = 0;
    return true;
  }
  if (binary_exponent < -24 || binary_exponent > 38) return false;
  const int shift = 39 - binary_exponent;                                    // 1..63
  const uint64_t y = (mantissa >> 24) * kPow10[static_cast<size_t>(after)];  // below 2^63.3
  const uint64_t one = uint64_t{1} << shift;
  const uint64_t z = y + (one >> 1);
  const uint64_t fraction = z & (one - 1);
  const uint64_t margin = (y >> 38) + 1;
  if (fraction < margin || one - fraction <= margin) return false;
  *scaled = z >> shift;
  return true;
}

// Everything but the screens' common case.
[[gnu::noinline]] NumberText PictureSlowly(const Ext& value, Picture picture) {
  const ExtParts parts = SplitExt(value);
  if (IsNotANumberToFormat(parts)) return Overflow(value);
  if (parts.mantissa == 0) return Field(false, 0, picture, value);
  const int binary_exponent = parts.biased_exponent - kExtBias;
  uint64_t scaled;
  if (picture.before + picture.after <= 18 && parts.biased_exponent != 0 &&
      ScaleDirectly(parts.mantissa, binary_exponent, picture.after, &scaled)) {
    return Field(parts.negative, scaled, picture, value);
  }
  Decimal16 d;
  if (parts.biased_exponent != 0 && RoundTo16Fast(parts.mantissa, binary_exponent, &d)) {
    return FromDecimal(parts.negative, d, picture, value);
  }
  // Below 2^-39 (1.8e-12) every picture of up to 11 decimals shows zero; the sign goes where
  // the free-form exponent is -36 or more, surely so from 2^-119 (1.5e-36) on, surely not
  // below 2^-120 (7.5e-37); between the two the exact digits decide.
  if (binary_exponent < -39 && picture.after <= 11 && binary_exponent != -120) {
    return Field(parts.negative && binary_exponent >= -119, 0, picture, value);
  }
  return FromDecimal(parts.negative, RoundTo16(value, parts), picture, value);
}

}  // namespace

NumberText FormatPicture(Ext value, Picture picture) {
  const ExtParts parts = SplitExt(value);
  NumberText out;
  uint64_t scaled;
  // The screens' case, kept lean: a normal value (the exponent 0x7fff falls outside the range
  // of ScaleShort) and a picture of at most 8 digits.
  const int binary_exponent = parts.biased_exponent - kExtBias;
  // The sign of a zero is certain from 2^-119 on (see PictureSlowly).
  if (picture.before + picture.after <= 8 && (parts.mantissa >> 63) != 0 &&
      binary_exponent >= -119 &&
      ScaleShort(parts.mantissa, binary_exponent, picture.after, &scaled) &&
      ShortField(parts.negative, scaled, picture, out)) {
    return out;
  }
  out = PictureSlowly(value, picture);
  return out;
}

}  // namespace textio
