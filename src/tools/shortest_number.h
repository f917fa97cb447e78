// Numbers written for the program to read back: segment files and pipeline tables carry each
// float as the shortest decimal text that the program's own number reader turns into exactly
// that float again, so a table edited nowhere changes no value on its way through.
#pragma once

#include <string>
#include <string_view>

namespace tools {

// Plain notation from 0.0001 up to 10^16 ("0.207", "13243.5", "100000"), the exponent form
// outside it ("1E-5", "3.4028235E38"). Both zeros are "0": the reader has no negative zero.
std::string ShortestText(float value);

// True when the program's reader (number syntax, then storing into a float) gives this float.
bool ReadsBackAs(std::string_view text, float value);

}  // namespace tools
