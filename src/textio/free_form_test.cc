#include "textio/free_form.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "textio/format_reference.h"

namespace textio {
namespace {

struct FreeCase {
  Ext value;
  const char* text;
};

template <size_t N>
void ExpectAll(const FreeCase (&cases)[N]) {
  for (const FreeCase& c : cases) {
    EXPECT_EQ(FormatFree(c.value).str(), c.text) << static_cast<double>(c.value);
  }
}

TEST(FormatFreeTest, DocumentedExamples) {
  const FreeCase cases[] = {
      {0.0f, " 0 "},
      {5.0f, " 5 "},
      {-5.0f, "-5 "},
      {0.5f, " .5 "},
      {-0.5f, "-.5 "},
      {2.5f, " 2.5 "},
      {0.1f, " .1000000014901161 "},
      {123.456f, " 123.4560012817383 "},
      {0.05f, " 5.000000074505806E-002 "},
      {-0.003f, "-3.000000026077032E-003 "},
  };
  ExpectAll(cases);
}

TEST(FormatFreeTest, NotationLimitsAndIntegers) {
  const FreeCase cases[] = {
      {1234567.0f, " 1234567 "},
      {-0.0f, " 0 "},                               // a negative zero has no sign
      {0.25f, " .25 "},                             // no leading zero below 1
      {0.0625f, " 6.25E-002 "},                     // below 0.1: scientific
      {1e-3L, " 1E-003 "},                          // no point once every digit after it is a zero
      {0.1L, " .1 "},                               // the lowest fixed value
      {0.09999999999999999999L, " .1 "},            // rounds up into fixed notation
      {4503599627370495.0L, " 4503599627370495 "},  // 2^52 - 1: all digits
      {4503599627370497.0L, " 4503599627370497 "},  // 16 digits, no point
      {9999999999999998.0L, " 9999999999999998 "},  // the highest fixed value
      {1e16L, " 1E+016 "},
      {16777216.0f * 16777216.0f * 1024.0f, " 2.882303761517117E+017 "},
      {-1e20f, "-1.000000020040877E+020 "},
      {12345.5f, " 12345.5 "},
      {1e-36f, " 1.00000003593913E-036 "},
      {-1e-38f, "-9.999999350456404E-039 "},  // a subnormal float
  };
  ExpectAll(cases);
}

TEST(FormatFreeTest, AnExactTieAtTheSixteenthDigitGoesToEven) {
  const FreeCase cases[] = {
      {0.10001373291015625f, " .1000137329101562 "},  // 13109 / 2^17: ...562|5
      {0.10002899169921875f, " .1000289916992188 "},  // 13111 / 2^17: ...187|5
      {1000000000000000.5L, " 1000000000000000 "},
      {1000000000000001.5L, " 1000000000000002 "},
      {-9999999999999998.5L, "-9999999999999998 "},
      {9999999999999999.5L, " 1E+016 "},  // the carry adds a digit
      {9999999999999999.4990234375L, " 9999999999999999 "},
      {9999999999999999.5009765625L, " 1E+016 "},
  };
  ExpectAll(cases);
}

TEST(FormatFreeTest, ExtendedValuesBeyondTheFloatRange) {
  const FreeCase cases[] = {
      {Ext{1000} * 0.1f, " 100.0000014901161 "},
      {Ext{1e-30f} * 1e-30f, " 1.000000006342154E-060 "},
      {1e-300L * 1e-300L, " 1E-600 "},
      {std::numeric_limits<Ext>::max(), " 1.189731495357232E+4932 "},
      {-std::numeric_limits<Ext>::min(), "-3.362103143112094E-4932 "},
      {std::numeric_limits<Ext>::denorm_min(), " 3.645199531882475E-4951 "},
  };
  ExpectAll(cases);
}

TEST(FormatFreeTest, NonNumbersGiveReadableText) {
  const Ext inf = std::numeric_limits<Ext>::infinity();
  EXPECT_EQ(FormatFree(inf), " Inf ");
  EXPECT_EQ(FormatFree(-inf), "-Inf ");
  EXPECT_EQ(FormatFree(std::numeric_limits<Ext>::quiet_NaN()), " NaN ");
  EXPECT_EQ(FormatFree(reference::MakeExt(false, 0x4000, 0x4000000000000000)), " NaN ");
}

// The cross-checks take the C library as the reference: it must round exactly, ties to even.
TEST(FormatFreeTest, ReferenceConversionRoundsTiesToEven) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15Le", 1000000000000000.5L);
  EXPECT_STREQ(text, "1.000000000000000e+15");
  std::snprintf(text, sizeof text, "%.15Le", 1000000000000001.5L);
  EXPECT_STREQ(text, "1.000000000000002e+15");
  std::snprintf(text, sizeof text, "%.15Le", static_cast<Ext>(0.10001373291015625f));
  EXPECT_STREQ(text, "1.000137329101562e-01");
  std::snprintf(text, sizeof text, "%.15Le", 1000000000000000.5000000000000001L);
  EXPECT_STREQ(text, "1.000000000000000e+15");  // not representable: it is the tie itself
}

TEST(FormatFreeTest, AgreesWithTheReferenceOnScreenValuesAndHardCases) {
  int mismatches = 0;
  for (const Ext v : reference::CrossCheckValues()) {
    const std::string expected = reference::FreeForm(v);
    const std::string actual = FormatFree(v).str();
    if (actual != expected && ++mismatches <= 20) {
      char text[64];
      std::snprintf(text, sizeof text, "%.20Le", v);
      ADD_FAILURE() << text << ": got \"" << actual << "\", want \"" << expected << "\"";
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// The run formats with the arithmetic traps on: no value may raise one.
TEST(FormatFreeTest, RaisesNoArithmeticTrap) {
  feenableexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID);
  const Ext values[] = {0.1f,
                        -1e-20L,
                        1e300L * 1e300L,
                        std::numeric_limits<Ext>::max(),
                        std::numeric_limits<Ext>::denorm_min(),
                        std::numeric_limits<Ext>::infinity()};
  size_t total = 0;
  for (const Ext v : values) total += FormatFree(v).size();
  fedisableexcept(FE_ALL_EXCEPT);
  EXPECT_GT(total, 0u);
}

}  // namespace
}  // namespace textio
