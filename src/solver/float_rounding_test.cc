#include "solver/float_rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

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
