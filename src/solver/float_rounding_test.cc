// The lane vectors below are wider than this plain x86-64 build's registers; they never cross a
// call to other code, so the note on their calling convention does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "solver/float_rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace solver {
namespace {

double WithLowBits(double x, int64_t offset_from_halfway) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  bits = (bits & ~((uint64_t{1} << 29) - 1)) + (uint64_t{1} << 28) + offset_from_halfway;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

TEST(FloatRoundingTest, NearAHalfwayPointTheDoubleDecidesNothing) {
  for (const double x : {1.0, 0.0123, 3.7e5, -2.5, 1e30, 2e-30}) {
    const int64_t margin = static_cast<int64_t>(kDoubleUlps);
    for (const int64_t offset : {int64_t{0}, int64_t{1}, int64_t{-1}, margin, -margin}) {
      EXPECT_FALSE(DecidesFloat(WithLowBits(x, offset))) << x << " " << offset;
    }
    EXPECT_TRUE(DecidesFloat(WithLowBits(x, margin + 1))) << x;
    EXPECT_TRUE(DecidesFloat(WithLowBits(x, -margin - 1))) << x;
    EXPECT_TRUE(DecidesFloat(static_cast<float>(x))) << "a float itself is far from halfway";
  }
}

TEST(FloatRoundingTest, OnlyNormalFloatsAreDecided) {
  const float least_normal = std::numeric_limits<float>::min();
  EXPECT_TRUE(DecidesFloat(least_normal));
  EXPECT_FALSE(DecidesFloat(std::nextafter(static_cast<double>(least_normal), 0.0)));
  EXPECT_FALSE(DecidesFloat(0.0));
  EXPECT_TRUE(DecidesFloat(1.5e38));
  EXPECT_FALSE(DecidesFloat(3.3e38)) << "near the largest float an overflow is close";
  EXPECT_FALSE(DecidesFloat(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(DecidesFloat(std::numeric_limits<double>::quiet_NaN()));
}

// The kernels decide eight or four lanes at once, with unsigned lanes or (AVX2) signed ones: each
// lane must be decided as DecidesFloat decides that double alone, in whichever lane it stands.
TEST(FloatRoundingTest, EveryLaneIsDecidedAsItsDoubleAlone) {
  using Unsigned8 = uint64_t __attribute__((vector_size(64)));
  using Signed4 = int64_t __attribute__((vector_size(32)));
  const int64_t margin = kDoubleUlps;
  std::vector<double> values;
  for (const double x : {1.0, 0.0123, 3.7e5, -2.5, 1e30, 2e-30, 3.3e38}) {
    for (const int64_t offset :
         {int64_t{0}, margin, margin + 1, -margin, -margin - 1, int64_t{4096}}) {
      values.push_back(WithLowBits(x, offset));
    }
  }
  for (const double x : {0.0, std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN(), 1e-300, 1.5e38}) {
    values.push_back(x);
  }
  for (size_t first = 0; first < values.size(); ++first) {
    Unsigned8 eight;
    Signed4 four;
    for (int l = 0; l < 8; ++l) {
      const double x = values[(first + l) % values.size()];
      std::memcpy(&eight[l], &x, sizeof x);
      if (l < 4) std::memcpy(&four[l], &x, sizeof x);
    }
    const auto eight_decided = DecidesFloatBits(eight);
    const auto four_decided = DecidesFloatBits(four);
    for (int l = 0; l < 8; ++l) {
      const double x = values[(first + l) % values.size()];
      EXPECT_EQ(eight_decided[l], DecidesFloat(x) ? -1 : 0) << x << " in lane " << l;
      if (l < 4) {
        EXPECT_EQ(four_decided[l], DecidesFloat(x) ? -1 : 0) << x << " in lane " << l;
      }
    }
  }
}

// The rules that need no check: a product of two floats is exact in double; the sum of half a
// float (or a float) and a float, rounded once in double, rounds to the float of the extended
// sum, for operands of any magnitude, far apart, of either sign, and below the normal floats.
TEST(FloatRoundingTest, ProductsAndHalfSumsOfFloatsNeedNoCheck) {
  std::mt19937_64 rng(11);
  auto any_float = [&] {
    const int exponent = static_cast<int>(rng() % 276) - 149;  // every finite float
    const float x =
        std::ldexp(static_cast<float>(1 + (rng() % (1u << 23)) / double(1u << 23)), exponent);
    return rng() % 2 ? x : -x;
  };
  for (int i = 0; i < 1000000; ++i) {
    const float a = any_float();
    const float b = i % 3 == 0 ? std::nextafter(a, 0.0f) : any_float();
    using Ext = long double;
    ASSERT_EQ(static_cast<float>(double{a} * b), static_cast<float>(Ext{a} * b)) << a << " " << b;
    ASSERT_EQ(static_cast<float>(double{a} * 0.5 + b), static_cast<float>(Ext{a} * 0.5 + b))
        << a << " " << b;
    ASSERT_EQ(static_cast<float>(double{a} + b), static_cast<float>(Ext{a} + b)) << a << " " << b;
  }
}

TEST(FloatRoundingTest, AnUndecidedValueComesFromTheExtendedExpression) {
  int evaluated = 0;
  const float decided = Stored(1.25, [&] {
    ++evaluated;
    return 7.0L;
  });
  EXPECT_EQ(decided, 1.25f);
  EXPECT_EQ(evaluated, 0);
  const float undecided = Stored(WithLowBits(1.25, 0), [&] {
    ++evaluated;
    return 7.0L;
  });
  EXPECT_EQ(undecided, 7.0f);
  EXPECT_EQ(evaluated, 1);
}

}  // namespace
}  // namespace solver
