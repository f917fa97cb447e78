// The number syntax shared by console answers and numeric file fields: an optional sign,
// at most 18 digits with one point, an optional exponent (E or D); or an integer in another
// base after "&" (&H hexadecimal, &B binary, &O or &Q or plain & octal) as a 16-bit pattern.
// Text that is no number gives 0; nothing is ever reported.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/extended.h"

namespace textio {

using pipesurge::Ext;

// 10^18 - 1 still fits the 64-bit integer of the digits; more digits read as 0.
inline constexpr int kMaxNumberDigits = 18;

// The value of the longest beginning of the text that the syntax accepts (no blanks skipped).
Ext ParseNumber(std::string_view text);

// A console answer: leading spaces, tabs and line feeds skipped, then ParseNumber.
Ext ParseAnswer(std::string_view answer);

// Where text is checked before it is used (an option, a table cell), a slip that the syntax
// would read as another number without a word is refused instead: this says what is wrong.
enum class NumberFault : uint8_t {
  kNone,
  kNotANumber,             // empty, not of the decimal form, or followed by other text
  kExponentWithoutDigits,  // "12E", "1e+"
  kTooManyDigits,          // more than kMaxNumberDigits digits: the syntax reads 0
  kOutOfRange,             // a power of ten beyond ±306 with digits not all zero: read as 0
};

struct WholeNumber {
  NumberFault fault = NumberFault::kNone;
  Ext value = 0;  // as ParseNumber reads the text, when there is no fault
};

// The whole text as one decimal number of the syntax: an optional sign, digits with at most one
// point, an optional exponent (E or D) with digits; no blanks, no "&" forms.
WholeNumber ReadWholeNumber(std::string_view text);

}  // namespace textio
