// The free form of a number: a sign character ("-" or a blank), the body, one blank.
// Exact at the value's full precision: a float holding 0.1 is " .1000000014901161 ".
#pragma once

#include "model/extended.h"
#include "textio/number_text.h"

namespace textio {

using pipesurge::Ext;

// Takes a float (converted exactly) or an extended value: the run screen formats extended
// products such as 1000 × flow directly.
NumberText FormatFree(Ext value);

}  // namespace textio
