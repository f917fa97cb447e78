#include "console/format_arguments.h"

#include <gtest/gtest.h>

namespace console {
namespace {

struct Case {
  const char* name;
  const char* english;
  const char* translation;
  bool used;
};

TEST(TakesSameArgumentsTest, TranslationIsUsedOnlyWhereItReadsTheEnglishArguments) {
  const Case cases[] = {
      {"same fields", "%s: line %d: %s", "%s: строка %d: %s", true},
      {"no fields either", "no results folder given", "не указана папка результатов", true},
      {"other flags, width and precision", "%d of %.2f s at %s", "%-5i из %08.3f с у %10s", true},
      {"the same class in another form", "%x %g %e", "%u %f %a", true},
      {"positional, reordered", "%s: %d nodes of %ld", "%3$ld узлов, %2$d: %1$s", true},
      {"positional, in order", "%s %s", "%1$s %2$s", true},
      {"positional, one used twice", "%s: %d", "%1$s (%2$d): %1$s", true},
      {"positional, one read as two types", "%s: %d", "%1$s %2$d %2$s", false},
      {"positional, one left out between", "%s %d %s", "%1$s %3$s", false},
      {"positional, the last left out", "%s %d", "%1$s", false},
      {"positional, no position 0", "%s", "%0$s", false},
      {"mixed forms", "%s %d", "%1$s %d", false},
      {"mixed forms in a star", "%*d", "%1$*d", false},
      {"changed type", "%d segments", "%s отрезков", false},
      {"changed length", "%ld s", "%d с", false},
      {"changed length of size", "%zu scenarios", "%lu сценариев", false},
      {"int and char differ", "%d", "%c", false},
      {"signed and unsigned differ", "%d", "%x", false},
      {"double and long double differ", "%f", "%Lf", false},
      {"the same modifier in another spelling", "%lld %zu", "%qd %Zu", true},
      {"extra %n", "%s", "%s%n", false},
      {"%n in place of a field", "%d", "%n", false},
      {"missing field", "%s: %s", "%s", false},
      {"extra field", "%s", "%s %s", false},
      {"stack read by extra fields", "unknown option %s", "%s %d %x %p", false},
      {"a field where the English has none", "a negative value", "%s", false},
      {"%% reads nothing", "%d%%", "%d %%", true},
      {"%% into a text without fields", "an opening outside 0…1", "вне 0…100%%", true},
      {"%% in place of a field", "%d", "%%", false},
      {"a lone % at the end", "100", "100 %", false},
      {"star width reads an int", "%*d", "%*d", true},
      {"star width in place of a width", "%5d", "%*d", false},
      {"star precision", "%.*s", "%.*s", true},
      {"positional star", "%*d %s", "%2$s %3$*1$d", false},
      {"positional star in its place", "%*d %s", "%3$s %2$*1$d", true},
      {"unknown conversion", "%d", "%m%d", false},
      {"wide characters", "%lc %ls", "%C %S", true},
      {"a modifier the conversion does not take", "%p", "%lp", false},
      {"a width no message needs", "%d", "%2000000000d", false},
      {"a position no message has", "%s", "%1000$s", false},
      {"cut off in a conversion", "%d", "%2", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TakesSameArguments(c.english, c.translation), c.used) << c.name;
  }
}

}  // namespace
}  // namespace console
