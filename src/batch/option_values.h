// Numbers typed on the command line: the seven parameters and the value lists of a sweep. They
// reach the model as the dialog's answers do, as text; here they are only checked, and a range
// is spelled out value by value in exact decimal arithmetic, so that 0.1:0.3:0.1 gives the three
// texts an engineer would type (0.1, 0.2, 0.3) and never 0.30000000000000004.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace batch {

// What is wrong with an option's number, or nothing. Accepted: an optional sign, digits with at
// most one point, an optional exponent (E or D) with digits — the answer syntax written out in
// full. The dialog reads "5s" as 5 and "7,3" or "12E" as 0 without a word; on a command line such
// a slip is far more likely a mistake than a wish, so it is refused here.
std::optional<std::string> NumberTextProblem(std::string_view text);

// The values of a sweep list: items separated by commas, each a number or start:stop:step
// (stop included when a step lands on it exactly; the step may be negative to count down).
// Refuses with UsageError an empty list or item, a bad number, a zero step, a step that leads
// away from stop, a value given twice, and more than kMaxListValues values.
std::vector<std::string> ExpandValueList(std::string_view list);

// The values of a sweep list of words (an engine's names): items separated by commas, each as it
// stands. Refuses with UsageError an empty list or item and a value given twice.
std::vector<std::string> ExpandWordList(std::string_view list);

inline constexpr size_t kMaxListValues = 10000;

}  // namespace batch
