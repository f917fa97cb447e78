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
inline constexpr int64_t kDoubleUlps = 64;

// Whether every value within kDoubleUlps of the double with these bits rounds to the same normal
// float, for one double (int64_t bits: true or false) or for every lane of a vector of them (a
// lane of -1 where it does, 0 where not).
template <typename Bits>
[[gnu::always_inline]] inline auto DecidesFloatBits(Bits bits) {
  // The exponent field in place (a shift of a signed 64-bit lane is no AVX2 instruction).
  constexpr int64_t kExponentField = int64_t{0x7FF} << 52;
  const Bits exponent = bits & kExponentField;
  // The bits a float drops, less the halfway point between two floats.
  const Bits from_halfway = (bits & ((int64_t{1} << 29) - 1)) - (int64_t{1} << 28);
  return (exponent >= (int64_t{1023 - 126} << 52)) & (exponent <= (int64_t{1023 + 126} << 52)) &
         ((from_halfway > kDoubleUlps) | (from_halfway < -kDoubleUlps));
}

// Whether every value within kDoubleUlps of `approx` rounds to the same normal float.
inline bool DecidesFloat(double approx) {
  int64_t bits;
  std::memcpy(&bits, &approx, sizeof bits);
  return DecidesFloatBits(bits) != 0;
}

// The float of an extended expression: from its double approximation when that decides it.
template <typename Extended>
inline float Stored(double approx, Extended extended) {
  if (DecidesFloat(approx)) return static_cast<float>(approx);
  return static_cast<float>(extended());
}

}  // namespace solver
