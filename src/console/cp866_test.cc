#include "console/cp866.h"

#include <gtest/gtest.h>

#include "console/error.h"

namespace console {
namespace {

using namespace std::string_literals;

TEST(PrintableTextTest, ControlCharactersBecomeTheConsolesGlyphsAndBrokenBytesAMark) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"Участок 7, «ok»", "Участок 7, «ok»"},
      {"a\x1B[2Jb", "a←[2Jb"},
      {"\x07\t\r\n\x7F", "•○♪◙⌂"},
      {"a\0b"s, "a b"},
      {"\xFF\xC3", "\uFFFD\uFFFD"},
      {"\xC2\x9B[2J", "\uFFFD[2J"},  // the C1 control CSI
      {"\xE0\x80\xAF", "\uFFFD"},    // an overlong slash
  };
  for (const auto& c : cases) EXPECT_EQ(PrintableText(c.text), c.shown) << c.shown;
}

TEST(PrintableTextTest, AnErrorMessageIsPrintableAndANulDoesNotCutIt) {
  EXPECT_STREQ(Error("file \0name\x1B: gone"s).what(), "file  name←: gone");
}

}  // namespace
}  // namespace console
