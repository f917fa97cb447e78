// What a printf format reads from its arguments. A message catalog is a file anyone may have
// written, so a translated format is only used where it reads exactly what the English one does.
#pragma once

#include <string_view>

namespace console {

// True when `translation`, given to printf with the arguments meant for `english`, reads the same
// arguments as the same types: each conversion's argument, with `*` widths and precisions, is
// resolved to its place in the argument list (the positional `%2$s` forms too) and typed by its
// length modifier and conversion (`%d` and `%i` alike, `%u` `%o` `%x`, `%f` `%e` `%g` `%a`);
// flags, widths and precisions may differ. False for a format printf cannot take safely: `%n` or
// a conversion printf does not know, positional and plain conversions mixed, an argument left out
// between used ones, one argument read as two types, a number in a conversion above 999.
bool TakesSameArguments(std::string_view english, std::string_view translation);

}  // namespace console
