// CSV for spreadsheets and scripts: UTF-8, comma-separated, LF line ends, numbers at full single
// precision in the shortest text that reads back to the same float.
#pragma once

#include <string>

namespace batch {

// A value of the model as it is stored.
std::string CsvFloat(float value);

// A value converted to the tables' units (Pa / 1000, m³/s · 1000) in double from the stored
// float, then written at single precision; beyond the float range, at double precision.
std::string CsvConverted(double value);

}  // namespace batch
