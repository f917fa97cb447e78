// The float that an extended-precision expression rounds to, taken from a double-precision
// approximation when that is certain to give the same float.
//
// The double and the extended results of the same few operations both lie within a few units
// in the double's last place of the exact value, when no operation cancels. If no point halfway
// between two floats lies within kDoubleUlps of the double, every value that close, the
// extended result among them, rounds to the same float. Otherwise, about once in ten million,
// the extended expression is evaluated. A value outside the range of normal floats always
// takes the extended expression, so that an overflow and the other faults trap where they did.
#pragma once

#include <cstdint>
#include <cstring>

namespace solver {

// The worst expression in use makes six roundings in double and eight in extended; the margin
// is ten times that.
inline constexpr uint64_t kDoubleUlps = 64;

// Whether every value within kDoubleUlps of `approx` rounds to the same normal float.
inline bool DecidesFloat(double approx) {
  uint64_t bits;
  std::memcpy(&bits, &approx, sizeof bits);
  const uint64_t biased_exponent = (bits >> 52) & 0x7FF;
  if (biased_exponent < 1023 - 126 || biased_exponent > 1023 + 126) return false;
  const uint64_t low = bits & ((uint64_t{1} << 29) - 1);  // the bits a float drops
  const uint64_t halfway = uint64_t{1} << 28;
  return low - (halfway - kDoubleUlps) > 2 * kDoubleUlps;  // |low − halfway| > kDoubleUlps
}

// The float of an extended expression: from its double approximation when that decides it.
template <typename Extended>
inline float Stored(double approx, Extended extended) {
  if (DecidesFloat(approx)) return static_cast<float>(approx);
  return static_cast<float>(extended());
}

}  // namespace solver
