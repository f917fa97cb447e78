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
#include <type_traits>
#include <utility>

namespace solver {

// The worst expression in use makes six roundings in double and eight in extended; the margin
// is ten times that.
inline constexpr int64_t kDoubleUlps = 64;

// Whether every value within kDoubleUlps of the double with these bits rounds to the same normal
// float, for one double (uint64_t bits: true or false) or for every lane of a vector of them (a
// lane of -1 where it does, 0 where not). With unsigned lanes each test is one compare, a
// difference below zero wrapping far above the bound; AVX2 has no unsigned 64-bit compare and
// takes signed lanes, two compares a test.
template <typename Bits>
[[gnu::always_inline]] inline auto DecidesFloatBits(Bits bits) {
  constexpr bool kUnsigned = [] {
    if constexpr (std::is_integral_v<Bits>) {
      return std::is_unsigned_v<Bits>;
    } else {
      return std::is_unsigned_v<std::remove_cvref_t<decltype(std::declval<Bits>()[0])>>;
    }
  }();
  // The exponent field in place, and the normal floats' range of it.
  constexpr uint64_t kExponentField = uint64_t{0x7FF} << 52;
  constexpr uint64_t kLeastExponent = uint64_t{1023 - 126} << 52;
  constexpr uint64_t kGreatestExponent = uint64_t{1023 + 126} << 52;
  // The bits a float drops, and the halfway point between two floats. Shifted by the halfway
  // point and kDoubleUlps, modulo the dropped bits' range, the bits within kDoubleUlps of the
  // halfway point become 0 .. 2·kDoubleUlps and all others lie above: one test, in signed or
  // unsigned lanes alike, as every shifted value is far from the sign bit.
  constexpr uint64_t kDropped = (uint64_t{1} << 29) - 1;
  constexpr uint64_t kHalfway = uint64_t{1} << 28;
  constexpr int64_t kShift = kHalfway + kDoubleUlps;
  const Bits exponent = bits & kExponentField;
  const Bits shifted_low = (bits + kShift) & static_cast<int64_t>(kDropped);
  if constexpr (kUnsigned) {
    return ((exponent - kLeastExponent) <= (kGreatestExponent - kLeastExponent)) &
           (shifted_low > uint64_t{2 * kDoubleUlps});
  } else {
    return (exponent >= static_cast<int64_t>(kLeastExponent)) &
           (exponent <= static_cast<int64_t>(kGreatestExponent)) & (shifted_low > 2 * kDoubleUlps);
  }
}

// Whether every value within kDoubleUlps of `approx` rounds to the same normal float.
inline bool DecidesFloat(double approx) {
  uint64_t bits;
  std::memcpy(&bits, &approx, sizeof bits);
  return DecidesFloatBits(bits);
}

// The float of an extended expression: from its double approximation when that decides it.
template <typename Extended>
inline float Stored(double approx, Extended extended) {
  if (DecidesFloat(approx)) return static_cast<float>(approx);
  return static_cast<float>(extended());
}

}  // namespace solver
