// The oracle's texts against the worked examples of the number formats, so that a difference in
// the result files points at the program and not at the oracle.
#include "reference_text.h"

#include <gtest/gtest.h>

namespace reference {
namespace {

struct FreeCase {
  Ext value;
  const char* text;
};

TEST(ReferenceFreeForm, WorkedExamples) {
  const FreeCase cases[] = {
      {0.0f, " 0 "},
      {-0.0f, " 0 "},
      {5.0f, " 5 "},
      {-5.0f, "-5 "},
      {0.5f, " .5 "},
      {-0.5f, "-.5 "},
      {2.5f, " 2.5 "},
      {0.1f, " .1000000014901161 "},
      {123.456f, " 123.4560012817383 "},
      {0.05f, " 5.000000074505806E-002 "},
      {-0.003f, "-3.000000026077032E-003 "},
      {1234567.0f, " 1234567 "},
      {10.100038f, " 10.10003757476807 "},
      // Integral beyond 2^52: sixteen digits, then the exponent form past ten to the sixteen.
      {0x1p53L, " 9007199254740992 "},
      {1e17L, " 1E+017 "},
      {1e17f, " 9.999999843067494E+016 "},
      // Sixteen digits a power of ten below one still take the fixed form.
      {0.1234567890123456L, " .1234567890123456 "},
  };
  for (const FreeCase& c : cases) {
    EXPECT_EQ(FreeForm(c.value), c.text) << static_cast<double>(c.value);
  }
}

TEST(ReferenceFreeForm, TiesAtTheSixteenthDigitGoToEven) {
  // Just above 2^52 the extended format holds halves exactly: the seventeenth digit is a 5
  // with nothing after it. A hair above the half rounds up.
  EXPECT_EQ(FreeForm(4503599627370497.5L), " 4503599627370498 ");
  EXPECT_EQ(FreeForm(4503599627370498.5L), " 4503599627370498 ");
  EXPECT_EQ(FreeForm(-4503599627370498.5L), "-4503599627370498 ");
  EXPECT_EQ(FreeForm(4503599627370498.5L + 0x1p-11L), " 4503599627370499 ");
}

struct PictureCase {
  Ext value;
  int left;
  int right;
  const char* text;
};

TEST(ReferencePicture, WorkedExamples) {
  const PictureCase cases[] = {
      {0.0f, 5, 1, "    0.0"},
      {0.5f, 3, 3, "  0.500"},
      {-0.5f, 2, 4, "-0.5000"},
      {0.25f, 5, 1, "    0.3"},
      {2.675f, 5, 2, "    2.67"},
      {9.96f, 5, 1, "   10.0"},
      {-12.345f, 5, 2, "  -12.35"},
      {-12.345f, 2, 4, "%-12.34500026702881 "},
      {99999.96f, 5, 1, "%99999.9609375 "},
      {99999.96f, 5, 2, "99999.96"},
      {123.456f, 3, 3, "123.456"},
      {5.0f, 7, 4, "      5.0000"},
      {-0.00004f, 5, 1, "   -0.0"},
      {1234.5678f, 6, 3, "  1234.568"},
      // A carry out of the fraction into an empty integer part.
      {0.96f, 5, 1, "    1.0"},
      // Small values: the exponent form read back; below 10^-36 no sign is left.
      {0.05f, 6, 3, "     0.050"},
      {-0.0004f, 6, 3, "    -0.000"},
      {-1e-37f, 6, 3, "     0.000"},
      // The edges of the result pictures.
      {999999.999L, 6, 3, "999999.999"},
      {999999.9995L, 6, 3, "%999999.9995 "},
      {-99999.999L, 6, 3, "-99999.999"},
      {-100000.0L, 6, 3, "%-100000 "},
      {-95.7L, 6, 3, "   -95.700"},
      {1e20f, 7, 4, "%1.000000020040877E+020 "},
  };
  for (const PictureCase& c : cases) {
    EXPECT_EQ(Picture(c.value, c.left, c.right), c.text)
        << static_cast<double>(c.value) << " L " << c.left << " R " << c.right;
  }
}

}  // namespace
}  // namespace reference
