// Rounding for reading.
#include "tools/reading_number.h"

#include <cmath>
#include <cstdio>

#include "tools/plot_data.h"

namespace tools {

std::optional<int> ReadingDecimals(std::string_view unit) {
  if (unit == "kPa" || unit == "m" || unit == "l/s") return 1;
  if (unit == "s") return 3;
  if (unit == "m/s") return 2;
  return std::nullopt;
}

std::string Rounded(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string text = buffer;
  // "-0.0": the sign of a value that rounds to zero says nothing to a reader.
  if (text.starts_with('-') && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::string GivenNumber(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", value);
  return buffer;
}

std::string ReadingText(std::string_view text, std::string_view unit) {
  const std::optional<int> decimals = ReadingDecimals(unit);
  const std::optional<double> value = ParseDecimal(text);
  if (!decimals || !value) return std::string(text);
  return Rounded(*value, *decimals);
}

}  // namespace tools
