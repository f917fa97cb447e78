// Numbers as a client reads them in the report: a result rounded to what its unit is read to
// (kPa to 0.1, s to 0.001, m to 0.1), an input as it was given. The files keep every digit.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tools {

// The decimals a result in that unit (English, as the tables name it: "kPa") is read to; none
// for a unit without a rule, whose numbers are shown as given.
std::optional<int> ReadingDecimals(std::string_view unit);

// The value with that many decimals, a rounded negative zero without its sign ("-0.04" at one
// decimal is "0.0").
std::string Rounded(double value, int decimals);

// A value given by the user (a parameter, a setting): its shortest text of six significant
// digits at most, plain where it is short ("0.0001", "2030", "1e-06").
std::string GivenNumber(double value);

// A result as read: the number in `text` rounded for its unit, or the text as it is when it is
// not a number or the unit has no rule.
std::string ReadingText(std::string_view text, std::string_view unit);

}  // namespace tools
