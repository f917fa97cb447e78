// The parameter dialog.
#include "driver/parameter_dialog.h"

#include <string_view>

#include "console/cp866.h"
#include "console/error.h"
#include "textio/ask_number.h"
#include "textio/cp866_text.h"
#include "textio/number_store.h"

namespace driver {
namespace {

using pipesurge::Ext;
using pipesurge::Model;
using textio::operator""_cp866;

constexpr int kPromptColumn = 4;

// The answer stored as a real, as typed (the unit conversion follows separately).
float Ask(console::Console& console, int row, std::string_view prompt, const char* what) {
  console.screen().Locate(row, kPromptColumn);
  const textio::Answer answer = textio::AskNumber(console, prompt);
  const std::optional<float> value = textio::StoreReal(answer.value);
  if (!value) {
    throw console::Error(std::string("ответ «") + console::Cp866ToUtf8(answer.text) + "» (" + what +
                         "): число слишком велико");
  }
  return *value;
}

}  // namespace

void RunParameterDialog(Model& m, console::Console& console) {
  // Pressures are asked in kPa, the viscosity in stokes, the modulus in MPa.
  m.P100 = Ask(console, 2, "Укажите давление на входе в тpубопpовод P100 (кПа)=  "_cp866,
               "давление на входе P100");
  m.P100 = static_cast<float>(Ext{m.P100} * 1000);
  m.PressureRiseTime =
      Ask(console, 3, "Укажите вpемя наpастания давления (сек) ="_cp866, "время нарастания");
  m.P200 = Ask(console, 4, "Укажите давление на выходе из тpубопpовода P200 (кПа)="_cp866,
               "давление на выходе P200");
  m.P200 = static_cast<float>(Ext{m.P200} * 1000);
  m.ValveClosingTime = Ask(console, 5, "Укажите вpемя закpытия задвижки в конце тpубопpовода"_cp866,
                           "время закрытия задвижки");
  m.Gravity = static_cast<float>(9.81);
  m.Density =
      Ask(console, 7, "Укажите плотность жидкости (кг/м куб)= "_cp866, "плотность жидкости");
  m.KinematicViscosity =
      Ask(console, 8, "Укажите кинематич коэфф-т вязкости (ст)="_cp866, "вязкость жидкости");
  m.KinematicViscosity = static_cast<float>(Ext{m.KinematicViscosity} / 10000);
  m.ElasticModulus = Ask(console, 9, "Укажите модуль упpугости (МПа)"_cp866, "модуль упругости");
  m.ElasticModulus = static_cast<float>(Ext{m.ElasticModulus} * 1000000);
}

void CheckLiquidProperties(const Model& m) {
  if (m.Density == 0) {
    throw console::Error("плотность жидкости равна нулю: расчёт невозможен (ответ в кг/м³)");
  }
  if (m.KinematicViscosity == 0) {
    throw console::Error(
        "кинематическая вязкость жидкости равна нулю: расчёт невозможен (ответ в стоксах)");
  }
}

}  // namespace driver
