/*
 * Pins down which texts NumberTextProblem takes as a number and what ExpandValueList makes of a
 * list such as 4:6:0.5. Each test walks a table of inputs and prints the input with a failure, so
 * one bad row is found without a debugger. Refused lists are matched by a part of the message
 * only.
 */
#include "batch/option_values.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "batch/usage_error.h"

namespace batch {
namespace {

using testing::ElementsAreArray;
using testing::HasSubstr;

TEST(NumberTextTest, AcceptsTheAnswerSyntaxWrittenOutInFull) {
  for (const char* text : {"800", "-5", "+5", "0", "7.3", ".5", "5.", "1.5E-4", "1e3", "2D+2",
                           "000000000000000001", "1e-306"}) {
    EXPECT_EQ(NumberTextProblem(text), std::nullopt) << text;
  }
}

// Each of these the dialog would read as some number without a word.
TEST(NumberTextTest, RefusesWhatTheDialogWouldReadSilentlyAsAnotherNumber) {
  // The limit on length counts characters, leading zeros too: 18 digits pass in the test above, 19
  // are refused here whatever their value.
  for (const char* text :
       {"", "5s", "7,3", "12E", "1e", "1e+", "e5", ".", "-", "1.2.3", " 5", "5 ", "&H10",
        "1234567890123456789", "0000000000000000001", "1e400", "1e-400"}) {
    EXPECT_NE(NumberTextProblem(text), std::nullopt) << text;
  }
}

struct ListCase {
  const char* list;
  std::vector<std::string> values;
};

// Values are compared as text: a range is respelled in plain decimals, so 1e3:2e3:5e2 gives 1000,
// and the middle of -0.5:0.5:0.5 must be 0.
TEST(ValueListTest, SpellsOutListsAndRangesInExactDecimals) {
  const ListCase cases[] = {
      {"5", {"5"}},
      {"5,7.3,1e3", {"5", "7.3", "1e3"}},  // items of a list stay as typed
      {"4:6:0.5", {"4", "4.5", "5", "5.5", "6"}},
      {"0.1:0.3:0.1", {"0.1", "0.2", "0.3"}},  // not 0.30000000000000004, and the stop is kept
      {"8:4:-2", {"8", "6", "4"}},
      {"1:2:0.3", {"1", "1.3", "1.6", "1.9"}},  // the stop is not on a step
      {"5:5:1", {"5"}},
      {"1e3:2e3:5e2", {"1000", "1500", "2000"}},
      {"-0.5:0.5:0.5", {"-0.5", "0", "0.5"}},
      {"0.001:0.003:0.001", {"0.001", "0.002", "0.003"}},
      {"1:3:1,10", {"1", "2", "3", "10"}},
  };
  for (const ListCase& c : cases) {
    EXPECT_THAT(ExpandValueList(c.list), ElementsAreArray(c.values)) << c.list;
  }
}

TEST(ValueListTest, RefusesWhatCannotBeAListWithAHint) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "empty list"},
      {"5,,6", "empty value"},
      {"5,", "empty value"},
      {"5s", "«5s»"},
      {"1:2", "three numbers"},
      {"1:2:3:4", "three numbers"},
      {"1::1", "missing"},
      {"1:3:0", "step is zero"},
      {"3:1:1", "step"},
      {"1:3:x", "«x»"},
      {"1,1", "twice"},
      {"1:3:1,2", "«2» comes twice"},
      {"0:100000:1", "more than 10000"},
  };
  for (const auto& [list, part] : cases) {
    try {
      ExpandValueList(list);
      // Reached only when nothing was thrown; the loop then goes on to the next row.
      ADD_FAILURE() << list << " accepted";
    } catch (const UsageError& error) {
      EXPECT_THAT(error.what(), HasSubstr(part)) << list;
      EXPECT_FALSE(error.hint().empty());
    }
  }
}

}  // namespace
}  // namespace batch
