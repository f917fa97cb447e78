// The rule of the parameter table.
#include "driver/parameter_table.h"

namespace driver {
namespace {

const char* Agreeing(Gender gender, const char* masculine, const char* feminine,
                     const char* neuter) {
  switch (gender) {
    case Gender::kMasculine:
      return masculine;
    case Gender::kFeminine:
      return feminine;
    case Gender::kNeuter:
      return neuter;
  }
  return neuter;
}

}  // namespace

std::optional<std::string> ValueProblem(const ParameterRow& row, float si_value) {
  if (row.validity == Validity::kAny || si_value > 0) return std::nullopt;
  const char* predicate = si_value == 0
                              ? Agreeing(row.gender, "равен нулю", "равна нулю", "равно нулю")
                              : Agreeing(row.gender, "отрицателен", "отрицательна", "отрицательно");
  return std::string(row.name) + " " + predicate;
}

}  // namespace driver
