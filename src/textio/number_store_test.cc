#include "textio/number_store.h"

#include <fenv.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace textio {
namespace {

// Storing runs with the program's traps enabled: deciding the range must never itself divide by
// zero, overflow or operate on an invalid value, or the run would end with the wrong message.
class NumberStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { feenableexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID); }
  void TearDown() override { fedisableexcept(FE_ALL_EXCEPT); }
};

// Builds an extended value from its bits, for the encodings no arithmetic produces.
Ext FromBits(uint16_t sign_exponent, uint64_t mantissa) {
  Ext value = 0;
  unsigned char bytes[sizeof(Ext)] = {};
  std::memcpy(bytes, &mantissa, sizeof(mantissa));
  std::memcpy(bytes + sizeof(mantissa), &sign_exponent, sizeof(sign_exponent));
  std::memcpy(&value, bytes, sizeof(Ext));
  return value;
}

constexpr Ext kFloatMax = FLT_MAX;
constexpr Ext kHalfUlpAtMax = 0x1p103L;  // half the spacing of floats just below 2^128

TEST_F(NumberStoreTest, RealIsRoundedToFloatOnce) {
  const Ext third = Ext{1} / 3;
  EXPECT_EQ(StoreReal(third), static_cast<float>(third));
  EXPECT_EQ(StoreReal(0.1L), 0.1f);
  EXPECT_EQ(StoreReal(-2.5L), -2.5f);
  EXPECT_EQ(StoreReal(0), 0.0f);
  // 1 + 2^-24 + 2^-60 is just above the tie between 1 and the next float: once rounded it goes
  // up; rounded through double first it would land on the tie and go to the even 1.
  EXPECT_EQ(StoreReal(1 + 0x1p-24L + 0x1p-60L), std::nextafter(1.0f, 2.0f));
}

TEST_F(NumberStoreTest, RealOverflowIsDecidedAtTheRoundingBoundary) {
  EXPECT_EQ(StoreReal(kFloatMax), FLT_MAX);
  EXPECT_EQ(StoreReal(-kFloatMax), -FLT_MAX);
  // Just below the midpoint to 2^128 still rounds down to FLT_MAX.
  const Ext below_midpoint = std::nextafter(kFloatMax + kHalfUlpAtMax, Ext{0});
  EXPECT_EQ(StoreReal(below_midpoint), FLT_MAX);
  EXPECT_EQ(StoreReal(-below_midpoint), -FLT_MAX);
  // The midpoint itself ties to the even neighbour, 2^128: beyond the range.
  const Ext nothing[] = {kFloatMax + kHalfUlpAtMax,
                         -(kFloatMax + kHalfUlpAtMax),
                         0x1p128L,
                         1e39L,
                         -1e300L,
                         1e4000L,
                         std::numeric_limits<Ext>::max(),
                         std::numeric_limits<Ext>::infinity(),
                         -std::numeric_limits<Ext>::infinity(),
                         std::numeric_limits<Ext>::quiet_NaN()};
  for (Ext value : nothing) EXPECT_FALSE(StoreReal(value)) << value;
}

TEST_F(NumberStoreTest, TinyRealsRoundDownToZeroWithoutError) {
  const float smallest = std::numeric_limits<float>::denorm_min();
  EXPECT_EQ(StoreReal(1e-40L), static_cast<float>(1e-40L));  // a float denormal
  EXPECT_EQ(StoreReal(Ext{smallest}), smallest);
  EXPECT_EQ(StoreReal(Ext{smallest} * 0.75), smallest);
  EXPECT_EQ(StoreReal(Ext{smallest} / 2), 0.0f);  // the tie goes to the even zero
  EXPECT_EQ(StoreReal(1e-300L), 0.0f);
  EXPECT_EQ(StoreReal(-1e-300L), 0.0f);
  EXPECT_TRUE(std::signbit(*StoreReal(-1e-300L)));
  EXPECT_EQ(StoreReal(std::numeric_limits<Ext>::denorm_min()), 0.0f);
}

TEST_F(NumberStoreTest, IntegerRoundsToNearestWithTiesToEven) {
  const std::pair<Ext, int16_t> cases[] = {
      {0, 0},
      {2.5L, 2},
      {3.5L, 4},
      {-2.5L, -2},
      {-3.5L, -4},
      {0.5L, 0},
      {1.5L, 2},
      {-0.5L, 0},
      {2.4L, 2},
      {2.6L, 3},
      {2.50000001L, 3},
      {-7.2L, -7},
      {32767, 32767},
      {32767.4L, 32767},
      {-32768, -32768},
      {-32768.5L, -32768},
      {-32768.4L, -32768},
      {1e-300L, 0},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(StoreInteger(value), expected) << value;
}

TEST_F(NumberStoreTest, IntegerOutsideSixteenBitsGivesNothing) {
  const Ext cases[] = {40000,
                       32768,
                       32767.5L,  // rounds to the even 32768
                       -32769,
                       std::nextafter(-32768.5L, Ext{-40000}),
                       1e300L,
                       -1e4000L,
                       std::numeric_limits<Ext>::infinity(),
                       -std::numeric_limits<Ext>::infinity(),
                       std::numeric_limits<Ext>::quiet_NaN()};
  for (Ext value : cases) EXPECT_FALSE(StoreInteger(value)) << value;
}

TEST_F(NumberStoreTest, EncodingsTheProcessorRejectsGiveNothing) {
  const Ext cases[] = {
      std::numeric_limits<Ext>::signaling_NaN(),
      FromBits(0x3FFF, 0x4000000000000000),  // an unnormal: exponent set, integer bit clear
      FromBits(0x7FFF, 0),                   // a pseudo-infinity
  };
  for (Ext value : cases) {
    EXPECT_FALSE(StoreReal(value));
    EXPECT_FALSE(StoreInteger(value));
  }
}

}  // namespace
}  // namespace textio
