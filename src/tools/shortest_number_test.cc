#include "tools/shortest_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace tools {
namespace {

// Significant digits of a decimal text, leading and trailing zeros not counted.
int SignificantDigits(std::string_view text) {
  std::string digits;
  for (char c : text.substr(0, text.find_first_of("eE"))) {
    if (c >= '0' && c <= '9') digits += c;
  }
  const size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return 0;
  return static_cast<int>(digits.find_last_not_of('0') - first + 1);
}

TEST(ShortestNumberTest, WritesTheCustomaryFormsOfTheSegmentFiles) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.207f, "0.207"},
      {0.00015f, "0.00015"},
      {13243.5f, "13243.5"},
      {20, "20"},
      {100000, "100000"},
      {-95700, "-95700"},
      {146.65f, "146.65"},
      {0.1f, "0.1"},
      {1.5e-5f, "1.5E-5"},
      {0, "0"},
      {-0.0f, "0"},
      {1e16f, "1E16"},
      {1e15f, "1000000000000000"},
      {std::numeric_limits<float>::max(), "3.4028235E38"},
      {std::numeric_limits<float>::denorm_min(), "1E-45"},
      {std::numeric_limits<float>::min(), "1.1754944E-38"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShortestText(c.value), c.text) << c.text;
    EXPECT_TRUE(ReadsBackAs(c.text, c.value)) << c.text;
  }
}

// Every finite float, drawn from its bit patterns so that every binade is met as often as any
// other, reads back to itself, with no more digits than the shortest correctly rounded text.
TEST(ShortestNumberTest, EveryFloatReadsBackWithTheFewestDigits) {
  std::mt19937 random(20240611);
  int checked = 0;
  while (checked < 200000) {
    const float value = std::bit_cast<float>(static_cast<uint32_t>(random()));
    if (!std::isfinite(value)) continue;
    ++checked;
    const std::string text = ShortestText(value);
    ASSERT_TRUE(ReadsBackAs(text, value)) << text;
    char shortest[64];
    const auto result = std::to_chars(shortest, shortest + sizeof shortest, value);
    ASSERT_LE(SignificantDigits(text),
              SignificantDigits(std::string_view(shortest, result.ptr - shortest)))
        << text << " for " << std::string_view(shortest, result.ptr - shortest);
  }
}

}  // namespace
}  // namespace tools
