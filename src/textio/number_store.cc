// Storing a value that was read into a float or a 16-bit integer, deciding the range before any
// conversion so that no arithmetic trap can fire whatever the value.
#include "textio/number_store.h"

#include <cmath>
#include <cstring>

namespace textio {
namespace {

// True for a zero, denormal or normal extended value. Infinities, NaNs and the encodings that
// the x87 rejects (an exponent without the explicit integer bit) would raise the invalid
// exception on the first arithmetic, so they are told apart by their bits alone.
bool IsOrdinary(Ext value) {
  uint64_t mantissa;
  uint16_t sign_exponent;
  unsigned char bytes[sizeof(Ext)];
  std::memcpy(bytes, &value, sizeof(Ext));
  std::memcpy(&mantissa, bytes, sizeof(mantissa));
  std::memcpy(&sign_exponent, bytes + sizeof(mantissa), sizeof(sign_exponent));
  const unsigned exponent = sign_exponent & 0x7FFFu;
  if (exponent == 0x7FFF) return false;
  const bool integer_bit = (mantissa >> 63) != 0;
  return exponent == 0 || integer_bit;
}

// Halfway between FLT_MAX (24 one bits) and 2^128. The tie rounds to the even neighbour, 2^128,
// so this value and everything above it overflow.
constexpr Ext kFloatOverflow = 0x1.ffffffp127L;

// -32768.5 rounds to the even -32768 and fits; 32767.5 rounds to 32768 and does not.
constexpr Ext kLowestInteger = -32768.5L;
constexpr Ext kIntegerOverflow = 32767.5L;

}  // namespace

std::optional<float> StoreReal(Ext value) {
  if (!IsOrdinary(value)) return std::nullopt;
  if (value >= kFloatOverflow || value <= -kFloatOverflow) return std::nullopt;
  return static_cast<float>(value);
}

std::optional<int16_t> StoreInteger(Ext value) {
  if (!IsOrdinary(value)) return std::nullopt;
  if (value < kLowestInteger || value >= kIntegerOverflow) return std::nullopt;
  // The default rounding mode, which the program never changes, is to nearest with ties to even.
  return static_cast<int16_t>(std::nearbyint(value));
}

}  // namespace textio
