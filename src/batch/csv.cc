// CSV fields.
#include "batch/csv.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace batch {

std::string CsvFloat(float value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string CsvConverted(double value) {
  // Rounding to float beyond its range would raise the overflow trap of the run.
  if (std::fabs(value) <= std::numeric_limits<float>::max()) {
    return CsvFloat(static_cast<float>(value));
  }
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace batch
