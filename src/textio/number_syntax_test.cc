#include "textio/number_syntax.h"

#include <fenv.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace textio {
namespace {

// The program reads its files and answers with these traps enabled: a conversion that raised
// one of them would end the run.
class NumberSyntaxTest : public ::testing::Test {
 protected:
  void SetUp() override { feenableexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID); }
  void TearDown() override { fedisableexcept(FE_ALL_EXCEPT); }
};

struct Case {
  const char* text;
  Ext expected;
};

TEST_F(NumberSyntaxTest, DecimalForms) {
  const Case cases[] = {
      {"0", 0},
      {"5", 5},
      {"+5", 5},
      {"-5", -5},
      {"5.", 5},
      {".5", 0.5},
      {"-.25", -0.25},
      {"007", 7},
      {"2.5", 2.5},
      {"1.5E3", 1500},
      {"1.5e+3", 1500},
      {"15D-1", 1.5},
      {"15d1", 150},
      {"123456789012345678", 123456789012345678.0L},  // 18 digits: the most there may be
      {"1.23456789012345678E17", 123456789012345678.0L},
      {"1E0000000000000000000000000003", 1000},  // leading zeros of an exponent are no limit
  };
  for (const Case& c : cases) EXPECT_EQ(ParseNumber(c.text), c.expected) << c.text;
  // A zero read is always the positive zero, whatever its sign.
  EXPECT_FALSE(std::signbit(ParseNumber("-0")));
  EXPECT_FALSE(std::signbit(ParseNumber("-0.000E5")));
}

TEST_F(NumberSyntaxTest, ReadingStopsWhereTheNumberCannotContinue) {
  const Case cases[] = {
      {"12abc", 12},  {"1.2.3", 1.2L}, {"3-4", 3}, {"7 8", 7},     {"1E2E3", 100},
      {"1e2.5", 100}, {"2,5", 2},      {"9\t", 9}, {"1E+2x", 100}, {"4-", 4},
      {"5\r\n", 5},   {"-3Q", -3},     {"6\"", 6}, {"8&H10", 8},   {"1.5E3.2", 1500},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseNumber(c.text), c.expected) << c.text;
}

TEST_F(NumberSyntaxTest, TextThatIsNoNumberGivesZero) {
  const char* const cases[] = {
      "",
      "abc",
      "E5",  // an exponent with no digits before it
      ".",
      "-",
      "+.",
      "--5",  // the sign only as the very first character
      "+-5",
      " 5",  // blanks are not skipped here
      "\t5",
      "12E",  // an exponent marker without a digit voids the whole number
      "12E+",
      "12d-x",
      "1234567890123456789",  // 19 digits
      "0000000000000000001",  // leading zeros count
      "1.00000000000000000000",
      "1E400",
      "1E325",
      "-1E-400",
      "1E307",   // power of ten above 306
      "1E-307",  // and below -306
      ".001E-304",
      "1E99999999999999999999999999",  // must not overflow while it is read
      "1E-99999999999999999999999999",
  };
  for (const char* text : cases) {
    const Ext value = ParseNumber(text);
    EXPECT_EQ(value, 0) << text;
    EXPECT_FALSE(std::signbit(value)) << text;
  }
}

TEST_F(NumberSyntaxTest, PowerOfTenLimitsAreInclusive) {
  EXPECT_EQ(ParseNumber("1E306"), 1e306L);
  EXPECT_EQ(ParseNumber(".1E307"), 1e306L);  // the exponent may pass 306 if the power does not
  EXPECT_EQ(ParseNumber("1E-306"), 1 / 1e306L);
  EXPECT_EQ(ParseNumber(".000000000000000001E324"), 1e306L);
  EXPECT_EQ(ParseNumber("-999999999999999999E306"), -999999999999999999 * 1e306L);
}

// The value is one extended rounding of the exact quotient: not strtod's double, and for a
// power up to 10^27 exactly the nearest extended value, which strtold also gives.
TEST_F(NumberSyntaxTest, ValueIsRoundedOnceInExtendedPrecision) {
  EXPECT_EQ(ParseNumber("0.1"), 0.1L);
  EXPECT_NE(ParseNumber("0.1"), static_cast<Ext>(0.1));
  const char* const texts[] = {
      "123.456", ".000000000000000001", "9.87654321E-19", "3.14159265358979324", "-0.0002", "1E27",
      "2.5E-26"};
  for (const char* text : texts) {
    EXPECT_EQ(ParseNumber(text), std::strtold(text, nullptr)) << text;
  }
  // Beyond 10^27 the power is itself rounded: the quotient by the nearest 10^30, not 1e-30L.
  EXPECT_EQ(ParseNumber("7E-30"), 7 / 1e30L);
  EXPECT_EQ(ParseNumber("7E30"), 7 * 1e30L);
}

TEST_F(NumberSyntaxTest, AmpersandFormsAreSixteenBitPatterns) {
  const Case cases[] = {
      {"&H10", 16},
      {"&h1f", 31},
      {"&HfF", 255},
      {"&H7FFF", 32767},
      {"&H8000", -32768},
      {"&HFFFF", -1},
      {"&H0000FFFF", -1},
      {"&B101", 5},
      {"&b1111111111111111", -1},
      {"&O17", 15},
      {"&o17", 15},
      {"&Q17", 15},
      {"&q17", 15},
      {"&17", 15},
      {"&177777", -1},
      {"&H1G", 1},
      {"&B102", 2},
      {"&18", 1},
      {"&O79", 7},
      // Zero: more than 16 bits, no digit, or a sign in front.
      {"&H10000", 0},
      {"&B10000000000000000", 0},
      {"&200000", 0},
      {"&H", 0},
      {"&", 0},
      {"&B2", 0},
      {"&8", 0},
      {"&X1", 0},
      {"-&H10", 0},
      {"&H-1", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseNumber(c.text), c.expected) << c.text;
}

TEST_F(NumberSyntaxTest, AnswerSkipsSpacesTabsAndLineFeedsFirst) {
  const Case cases[] = {
      {"", 0},         {"   ", 0}, {" \t\n 42", 42}, {"\t-1.5", -1.5},
      {"  12abc", 12}, {"\r5", 0}, {"  12E", 0},     {"  &HFFFF", -1},
      {"1 2", 1},      {"- 5", 0}, {"letters", 0},   {" 1234567890123456789", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseAnswer(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace textio
