// The rule of the parameter table.
#include "driver/parameter_table.h"

namespace driver {

std::optional<std::string> ValueProblem(const ParameterRow& row, float si_value) {
  if (row.validity == Validity::kAny || si_value > 0) return std::nullopt;
  return console::CoreWords(si_value == 0 ? row.refusals.zero : row.refusals.negative);
}

}  // namespace driver
