#include "console/core_text.h"

#include <gtest/gtest.h>

#include <string>

namespace console {
namespace {

constexpr CoreText kHeld = CoreMessage("%s: held by %s (100%%)", "%s: занята запуском %s (100%%)");

// A program that chose no language (the console program, and these tests) says the Russian, its
// fields filled in; a value is shown printable, so a NUL in it cannot cut the message short.
TEST(CoreTextTest, WithoutCataloguesTheRussianIsFilledIn) {
  EXPECT_EQ(CoreFormat(kHeld, std::string("run"), "4711"), "run: занята запуском 4711 (100%)");
  const std::string with_nul("a\0b", 3);
  EXPECT_EQ(CoreFormat(kHeld, with_nul, "%s"),
            PrintableText(with_nul) + ": занята запуском %s (100%)");
  EXPECT_STREQ(CoreWords(CoreMessage("title number", "номер заголовка")), "номер заголовка");
}

}  // namespace
}  // namespace console
