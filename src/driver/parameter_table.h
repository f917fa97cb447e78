// The seven parameters of a run, each written once: how the dialog asks it and converts its
// answer to SI, how a study names it (option, SWEEP.csv column), and which values leave the
// model without meaning. The dialog, the batch options and help, SWEEP.csv and the plot tool
// read this table; a new parameter is one row here and its use in the model.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "console/core_text.h"
#include "console/message_catalog.h"
#include "model/model.h"
#include "textio/cp866_text.h"

namespace driver {

// The parameters in the order the dialog asks them (the index of their row).
enum class Parameter {
  kP100,
  kPressureRiseTime,
  kP200,
  kValveClosingTime,
  kDensity,
  kViscosity,
  kElasticModulus,
};
inline constexpr int kParameterCount = 7;

// Which answers the model can use.
enum class Validity {
  kAny,       // every value means something (a negative gauge pressure, a jump, a closed valve)
  kPositive,  // 0 or less: no liquid, no wave speed
};

// What is said of a value that Validity::kPositive refuses, whole sentences, so that a
// translation holds each.
struct ValueRefusals {
  console::CoreText zero;
  console::CoreText negative;
};

struct ParameterRow {
  const char* name;  // in the console program's messages: "плотность жидкости"
  ValueRefusals refusals;   // with Validity::kPositive
  int dialog_row;           // the prompt starts at column 4 of this row
  std::string_view prompt;  // CP866, exactly as shown; the dialog adds "? "
  const char* unit;         // the unit of the answer: "кг/м³"
  // SI = answer × to_si_multiplier / to_si_divisor, in extended precision from the answer
  // stored as a float, rounded to float once (each factor 1 where the answer is SI already).
  int to_si_multiplier;
  int to_si_divisor;
  float pipesurge::Model::*field;  // where the SI value goes
  const char* option;              // "density": --density, --sweep density=…
  const char* csv_column;          // its column in SWEEP.csv
  Validity validity;
  // The tools' help and pictures, in English and looked up in the user's language there.
  const char* tool_name;  // "liquid density"
  const char* tool_unit;  // "kg/m³"
};

using textio::operator""_cp866;

// Rows 2..5 and, after a gap, 7..9.
inline constexpr std::array<ParameterRow, kParameterCount> kParameters = {{
    {"давление на входе P100",
     {},
     2,
     "Укажите давление на входе в тpубопpовод P100 (кПа)=  "_cp866,
     "кПа",
     1000,
     1,
     &pipesurge::Model::P100,
     "p100",
     "p100_kPa",
     Validity::kAny,
     console::Translatable("inlet pressure P100"),
     console::Translatable("kPa")},
    {"время нарастания давления",
     {},
     3,
     "Укажите вpемя наpастания давления (сек) ="_cp866,
     "с",
     1,
     1,
     &pipesurge::Model::PressureRiseTime,
     "rise",
     "rise_s",
     Validity::kAny,
     console::Translatable("pressure rise time"),
     console::Translatable("s")},
    {"давление на выходе P200",
     {},
     4,
     "Укажите давление на выходе из тpубопpовода P200 (кПа)="_cp866,
     "кПа",
     1000,
     1,
     &pipesurge::Model::P200,
     "p200",
     "p200_kPa",
     Validity::kAny,
     console::Translatable("outlet pressure P200"),
     console::Translatable("kPa")},
    {"время закрытия задвижки",
     {},
     5,
     "Укажите вpемя закpытия задвижки в конце тpубопpовода"_cp866,
     "с",
     1,
     1,
     &pipesurge::Model::ValveClosingTime,
     "close",
     "close_s",
     Validity::kAny,
     console::Translatable("valve closing time"),
     console::Translatable("s")},
    {"плотность жидкости",
     {console::CoreMessage("the liquid density is zero", "плотность жидкости равна нулю"),
      console::CoreMessage("the liquid density is negative", "плотность жидкости отрицательна")},
     7,
     "Укажите плотность жидкости (кг/м куб)= "_cp866,
     "кг/м³",
     1,
     1,
     &pipesurge::Model::Density,
     "density",
     "density_kg_m3",
     Validity::kPositive,
     console::Translatable("liquid density"),
     console::Translatable("kg/m³")},
    {"кинематическая вязкость жидкости",
     {console::CoreMessage("the kinematic viscosity of the liquid is zero",
                           "кинематическая вязкость жидкости равна нулю"),
      console::CoreMessage("the kinematic viscosity of the liquid is negative",
                           "кинематическая вязкость жидкости отрицательна")},
     8,
     "Укажите кинематич коэфф-т вязкости (ст)="_cp866,
     "Ст",
     1,
     10000,
     &pipesurge::Model::KinematicViscosity,
     "viscosity",
     "viscosity_St",
     Validity::kPositive,
     console::Translatable("kinematic viscosity"),
     console::Translatable("St")},
    {"модуль упругости",
     {console::CoreMessage("the modulus of elasticity is zero", "модуль упругости равен нулю"),
      console::CoreMessage("the modulus of elasticity is negative",
                           "модуль упругости отрицателен")},
     9,
     "Укажите модуль упpугости (МПа)"_cp866,
     "МПа",
     1000000,
     1,
     &pipesurge::Model::ElasticModulus,
     "modulus",
     "modulus_MPa",
     Validity::kPositive,
     console::Translatable("modulus of elasticity"),
     console::Translatable("MPa")},
}};

inline const ParameterRow& RowOf(Parameter parameter) {
  return kParameters[static_cast<int>(parameter)];
}

// What leaves the model without meaning in an SI value of the parameter, or nothing:
// "модуль упругости равен нулю", "плотность жидкости отрицательна".
std::optional<std::string> ValueProblem(const ParameterRow& row, float si_value);

}  // namespace driver
