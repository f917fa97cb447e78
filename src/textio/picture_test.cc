#include "textio/picture.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "textio/format_reference.h"
#include "textio/thousand_picture.h"

namespace textio {
namespace {

struct PictureCase {
  Ext value;
  Picture picture;
  const char* text;
};

template <size_t N>
void ExpectAll(const PictureCase (&cases)[N]) {
  for (const PictureCase& c : cases) {
    EXPECT_EQ(FormatPicture(c.value, c.picture).str(), c.text)
        << static_cast<double>(c.value) << " in " << c.picture.before << "." << c.picture.after;
  }
}

TEST(FormatPictureTest, DocumentedExamples) {
  const PictureCase cases[] = {
      {0.0f, "#####.#", "    0.0"},
      {0.5f, "###.###", "  0.500"},
      {-0.5f, "##.####", "-0.5000"},
      {0.25f, "#####.#", "    0.3"},
      {2.675f, "#####.##", "    2.67"},  // the float holds 2.674999952...
      {9.96f, "#####.#", "   10.0"},
      {-12.345f, "#####.##", "  -12.35"},
      {-12.345f, "##.####", "%-12.34500026702881 "},
      {99999.96f, "#####.#", "%99999.9609375 "},
      {99999.96f, "#####.##", "99999.96"},
      {123.456f, "###.###", "123.456"},
      {5.0f, "#######.####", "      5.0000"},
      {-0.00004f, "#####.#", "   -0.0"},
      {1234.5678f, "######.###", "  1234.568"},
  };
  ExpectAll(cases);
}

TEST(FormatPictureTest, SignOfZeroAndOfTinyValues) {
  const PictureCase cases[] = {
      {-0.0f, "#####.#", "    0.0"},  // the free form of -0 has no sign
      {-0.04f, "###.###", " -0.040"},
      {-1.5e-36f, "#####.#", "   -0.0"},  // free-form exponent -36
      {-1e-37f, "#####.#", "    0.0"},    // exponent -37: zero without sign
      {-1e-37f, "#.#", "0.0"},
      {Ext{-1e-30f} * 1e-30f, "######.###", "     0.000"},
      {-0.00004f, "#.#", "%-3.999999898951501E-005 "},  // "-0.0" is wider than one place
      {std::numeric_limits<Ext>::denorm_min(), "#####.#", "    0.0"},
  };
  ExpectAll(cases);
}

TEST(FormatPictureTest, RoundsHalfUpByTheFirstCutDigitOfTheFreeForm) {
  const PictureCase cases[] = {
      {0.35f, "#####.#", "    0.3"},  // .3499999940395355: the 4 alone decides
      {0.45f, "#####.#", "    0.4"},  // .449999988079071
      {0.96f, "#.#", "1.0"},          // the carry makes the integer part
      {-0.96f, "#.#", "%-.9599999785423279 "},
      {9.99996f, "##.####", "10.0000"},  // 9.999959945678711
      {99.99996f, "##.####", "%99.99996185302734 "},
      {99.99949f, "##.####", "99.9995"},
      {999.9996f, "###.###", "%999.9995727539062 "},
      {1.0005f, "###.###", "  1.000"},  // 1.000499963760376
      {Ext{1.0005f} * 1000, "#####.#", " 1000.5"},
      {0.9999999999999999L, "#####.#", "    1.0"},
      {1000000000000000.5L, "################.#", "1000000000000000.0"},  // tie to even first
  };
  ExpectAll(cases);
}

TEST(FormatPictureTest, OverflowShowsTheFreeFormAfterAPercentSign) {
  const PictureCase cases[] = {
      {100000.0f, "#####.#", "%100000 "},  {-10000.0f, "#####.##", "%-10000 "},
      {-9999.99f, "#####.##", "-9999.99"}, {-99.999f, "###.###", "-99.999"},
      {-9.9999f, "##.####", "-9.9999"},    {12345678.0f, "#######.####", "%12345678 "},
      {1e20L, "#####.#", "%1E+020 "},      {-1e300L * 1e300L, "#####.#", "%-1E+600 "},
  };
  ExpectAll(cases);
}

TEST(FormatPictureTest, NonNumbersTakeTheOverflowForm) {
  const Ext inf = std::numeric_limits<Ext>::infinity();
  EXPECT_EQ(FormatPicture(inf, "#####.#"), "%Inf ");
  EXPECT_EQ(FormatPicture(-inf, "#####.#"), "%-Inf ");
  EXPECT_EQ(FormatPicture(std::numeric_limits<Ext>::quiet_NaN(), "##.####"), "%NaN ");
}

// The run formats with the arithmetic traps on: no path may raise one.
TEST(FormatPictureTest, RaisesNoArithmeticTrap) {
  feenableexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID);
  const Ext values[] = {-12.345f,
                        -9.9999999999999995e-37L,
                        1e-30L,
                        1e300L * 1e300L,
                        std::numeric_limits<Ext>::denorm_min(),
                        -std::numeric_limits<Ext>::infinity()};
  size_t total = 0;
  for (const Ext v : values) {
    total += FormatPicture(v, "#####.##").size() + FormatPicture(v, "#.############").size();
  }
  fedisableexcept(FE_ALL_EXCEPT);
  EXPECT_GT(total, 0u);
}

// Every value against the text-level rules, in the pictures of the screens and result files
// and in pictures that reach the wider code paths (no decimal cut, 19 digits and more, more
// decimals than any tiny value's shortcut covers).
TEST(FormatPictureTest, AgreesWithTheReferenceOnScreenValuesAndHardCases) {
  const Picture pictures[] = {"#####.#",
                              "#####.##",
                              "###.###",
                              "##.####",
                              "######.###",
                              "#######.####",
                              "#.#",
                              "#.#######",
                              "###.#####",
                              "#.############",
                              "##############.####",
                              "#################.##",
                              "##########.####################"};
  const std::vector<Ext> values = reference::CrossCheckValues();
  int mismatches = 0;
  for (const Ext v : values) {
    const std::string free_form = reference::FreeForm(v);
    for (const Picture& picture : pictures) {
      const std::string expected =
          reference::PictureOfFreeForm(free_form, picture.before, picture.after);
      const std::string actual = FormatPicture(v, picture).str();
      if (actual != expected && ++mismatches <= 20) {
        char text[64];
        std::snprintf(text, sizeof text, "%.20Le", v);
        ADD_FAILURE() << text << " in " << picture.before << "." << picture.after << ": got \""
                      << actual << "\", want \"" << expected << "\"";
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace textio

namespace textio {
namespace {

// The shortcuts for a float times or divided by 1000 against the general path: every float in
// a sweep of bit patterns over the whole range (both signs, zeros, subnormals, infinities and
// NaNs among them), and the values where a half is at stake.
TEST(ThousandPicturesTest, AgreeWithTheGeneralPathForEveryKindOfFloat) {
  std::vector<float> values;
  for (uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 65521) {  // a prime stride
    const uint32_t pattern = static_cast<uint32_t>(bits);
    float value;
    std::memcpy(&value, &pattern, sizeof value);
    values.push_back(value);
  }
  // Halves: pressures a multiple of 5 Pa, flows an odd number of half-thousandths of a litre,
  // and their float neighbours.
  for (int n = -200000; n <= 200000; n += 5) values.push_back(static_cast<float>(n));
  for (int n = -100001; n <= 100001; n += 2) values.push_back(static_cast<float>(n * 5e-10));
  for (size_t i = 0, count = values.size(); i < count; ++i) {
    values.push_back(std::nextafter(values[i], 1e30f));
    values.push_back(std::nextafter(values[i], -1e30f));
  }
  for (const float v : values) {
    ASSERT_EQ(FormatThousandfold(v, "###.###").view(),
              FormatPicture(Ext{v} * 1000, "###.###").view())
        << std::hexfloat << v;
    ASSERT_EQ(FormatThousandth(v, "#####.#").view(), FormatPicture(Ext{v} / 1000, "#####.#").view())
        << std::hexfloat << v;
    ASSERT_EQ(FormatThousandth(v, "#####.##").view(),
              FormatPicture(Ext{v} / 1000, "#####.##").view())
        << std::hexfloat << v;
    ASSERT_EQ(FormatThousandfold(v, "######.###").view(),
              FormatPicture(Ext{v} * 1000, "######.###").view())
        << std::hexfloat << v;
    ASSERT_EQ(FormatThousandth(v, "#######.####").view(),
              FormatPicture(Ext{v} / 1000, "#######.####").view())
        << std::hexfloat << v;
  }
}

}  // namespace
}  // namespace textio
