// The number syntax shared by console answers and numeric file fields: an optional sign,
// at most 18 digits with one point, an optional exponent (E or D); or an integer in another
// base after "&" (&H hexadecimal, &B binary, &O or &Q or plain & octal) as a 16-bit pattern.
// Text that is no number gives 0; nothing is ever reported.
#pragma once

#include <string_view>

#include "model/extended.h"

namespace textio {

using pipesurge::Ext;

// The value of the longest beginning of the text that the syntax accepts (no blanks skipped).
Ext ParseNumber(std::string_view text);

// A console answer: leading spaces, tabs and line feeds skipped, then ParseNumber.
Ext ParseAnswer(std::string_view answer);

}  // namespace textio
