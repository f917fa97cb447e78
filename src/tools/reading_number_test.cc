#include "tools/reading_number.h"

#include <gtest/gtest.h>

namespace tools {
namespace {

TEST(ReadingNumberTest, AResultIsRoundedToWhatItsUnitIsReadTo) {
  const struct {
    const char* text;
    const char* unit;
    const char* shown;
  } cases[] = {
      {"1.2370151e-07", "kPa", "0.0"},  // a zero of float noise
      {"-0.04", "kPa", "0.0"},          // no negative zero
      {"-0.05", "kPa", "-0.1"},         // not a zero: its double lies just beyond the tie
      {"2467.781", "kPa", "2467.8"},   {"-95.7", "kPa", "-95.7"},
      {"7.1704645", "s", "7.170"},     {"30.000092", "s", "30.000"},
      {"1980", "m", "1980.0"},         {"147.94999", "m", "147.9"},
      {"-13.342058", "l/s", "-13.3"},  {"2.88", "m/s", "2.88"},
      {"0.01", "St", "0.01"},    // no rule: as it stands
      {"steady", "", "steady"},  // not a number
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadingText(c.text, c.unit), c.shown) << c.text << " " << c.unit;
  }
}

TEST(ReadingNumberTest, AGivenNumberKeepsItsShortText) {
  const struct {
    double value;
    const char* shown;
  } cases[] = {{0.0001, "0.0001"}, {2030, "2030"}, {1e-06, "1e-06"},
               {7.3, "7.3"},       {-5, "-5"},     {0.1f, "0.1"}};
  for (const auto& c : cases) EXPECT_EQ(GivenNumber(c.value), c.shown) << c.value;
}

}  // namespace
}  // namespace tools
