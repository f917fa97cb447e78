// The oracle's own number texts: the free form of a value and its picture form, written the slow
// way (all exact decimal digits from the C library, then rounding on the digit string) so that
// they share no shortcut with the program's fast formatter.
#pragma once

#include <string>

namespace reference {

using Ext = long double;

// Sign character, body, one trailing blank: " .5 ", "-3.000000026077032E-003 ".
std::string FreeForm(Ext value);

// A picture of L "#" before the point and R after it, e.g. L = 6, R = 3 for "######.###". A value
// whose integer part does not fit gives "%" and its free form without the leading blank.
std::string Picture(Ext value, int left, int right);

}  // namespace reference
