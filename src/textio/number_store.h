// Storing a number that was read: into a float (rounded to single precision) or into a 16-bit
// integer (rounded half to even). A value that does not fit gives nothing; the caller, who
// knows the file and field, turns that into the error message.
#pragma once

#include <cstdint>
#include <optional>

#include "console/core_text.h"
#include "model/extended.h"

namespace textio {

using pipesurge::Ext;

// What is said of a number that StoreReal refuses, wherever it was read.
inline constexpr console::CoreText kNumberTooLarge =
    console::CoreMessage("the number is too large", "число слишком велико");

// Nothing when the magnitude rounds beyond the float range; a magnitude too small for single
// precision gives the nearest float, down to zero.
std::optional<float> StoreReal(Ext value);

// Rounded to the nearest integer, a half to the even neighbour (2.5 gives 2, -2.5 gives -2);
// nothing outside -32768..32767.
std::optional<int16_t> StoreInteger(Ext value);

}  // namespace textio
