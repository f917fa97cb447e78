// A whole number with its digits in groups of three, "4 120", as an engineer writes a chainage or
// a pressure in a sentence.
#pragma once

#include <string>

namespace textio {

std::string Grouped(double value);

}  // namespace textio
