// Picture formatting: the 16-digit free form cut to the picture's decimals, right-aligned.
#include "textio/picture.h"

#include "textio/decimal16.h"
#include "textio/free_form.h"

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

NumberText Overflow(Ext value) {
  NumberText text;
  text.Append('%');
  const NumberText free_form = FormatFree(value);
  std::string_view body = free_form.view();
  if (body.front() == ' ') body.remove_prefix(1);
  text.Append(body);
  return text;
}

// The field of `scaled` = the rounded value × 10^R, for pictures of at most 18 digits.
NumberText Field(bool negative, uint64_t scaled, Picture picture, Ext value) {
  const int after = picture.after;
  uint64_t integer = 0;
  uint64_t decimals = 0;
  if (scaled != 0) {  // a zero may come with a picture wider than the tables
    integer = DivPow10(scaled, after);
    decimals = scaled - integer * kPow10[static_cast<size_t>(after)];
  }
  char text[48];
  std::memset(text, ' ', sizeof text);
  char* const end = text + sizeof text;
  char* p = WriteDigitsBackward(end, decimals, after);
  *--p = '.';
  char* const point = p;
  p = WriteDigitsBackward(p, integer);
  const int integer_digits = static_cast<int>(point - p);
  if (integer_digits > picture.before || (integer_digits == picture.before && negative)) {
    return Overflow(value);
  }
  if (negative) *--p = '-';
  NumberText out;
  out.Append(std::string_view(end - picture.width(), static_cast<size_t>(picture.width())));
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

}  // namespace

NumberText FormatPicture(Ext value, Picture picture) {
  const ExtParts parts = SplitExt(value);
  if (IsNotANumberToFormat(parts)) return Overflow(value);
  if (parts.mantissa == 0) return Field(false, 0, picture, value);
  const int binary_exponent = parts.biased_exponent - kExtBias;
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

}  // namespace textio
