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

std::string CsvText(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

}  // namespace batch
