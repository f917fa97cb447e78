// The parameter dialog.
#include "driver/parameter_dialog.h"

#include <string_view>

#include "console/cp866.h"
#include "console/error.h"
#include "model/constants.h"
#include "textio/ask_number.h"
#include "textio/cp866_text.h"
#include "textio/number_store.h"
#include "textio/number_syntax.h"

namespace driver {
namespace {

using pipesurge::Ext;
using pipesurge::Model;
using textio::operator""_cp866;

constexpr int kPromptColumn = 4;

struct Question {
  int row;
  std::string_view prompt;  // CP866
  const char* what;         // for messages
};

// Rows 2..5 and, after a gap, 7..9.
const Question kQuestions[kParameterCount] = {
    {2, "Укажите давление на входе в тpубопpовод P100 (кПа)=  "_cp866, "давление на входе P100"},
    {3, "Укажите вpемя наpастания давления (сек) ="_cp866, "время нарастания"},
    {4, "Укажите давление на выходе из тpубопpовода P200 (кПа)="_cp866, "давление на выходе P200"},
    {5, "Укажите вpемя закpытия задвижки в конце тpубопpовода"_cp866, "время закрытия задвижки"},
    {7, "Укажите плотность жидкости (кг/м куб)= "_cp866, "плотность жидкости"},
    {8, "Укажите кинематич коэфф-т вязкости (ст)="_cp866, "вязкость жидкости"},
    {9, "Укажите модуль упpугости (МПа)"_cp866, "модуль упругости"},
};

// The answer as a real, as typed (the unit conversion follows separately).
float AsReal(std::string_view text, Ext value, const char* what) {
  const std::optional<float> stored = textio::StoreReal(value);
  if (!stored) {
    throw console::Error(std::string("ответ «") + console::Cp866ToUtf8(std::string(text)) + "» (" +
                         what + "): число слишком велико");
  }
  return *stored;
}

// Pressures are asked in kPa, the viscosity in stokes, the modulus in MPa.
void Store(Model& m, Parameter parameter, float answer) {
  switch (parameter) {
    case Parameter::kP100:
      m.P100 = answer;
      m.P100 = static_cast<float>(Ext{m.P100} * 1000);
      break;
    case Parameter::kPressureRiseTime:
      m.PressureRiseTime = answer;
      break;
    case Parameter::kP200:
      m.P200 = answer;
      m.P200 = static_cast<float>(Ext{m.P200} * 1000);
      break;
    case Parameter::kValveClosingTime:
      m.ValveClosingTime = answer;
      m.Gravity = static_cast<float>(pipesurge::kGravity);
      break;
    case Parameter::kDensity:
      m.Density = answer;
      break;
    case Parameter::kViscosity:
      m.KinematicViscosity = answer;
      m.KinematicViscosity = static_cast<float>(Ext{m.KinematicViscosity} / 10000);
      break;
    case Parameter::kElasticModulus:
      m.ElasticModulus = answer;
      m.ElasticModulus = static_cast<float>(Ext{m.ElasticModulus} * 1000000);
      break;
  }
}

}  // namespace

void StoreParameter(Model& m, Parameter parameter, std::string_view answer) {
  const Question& q = kQuestions[static_cast<int>(parameter)];
  Store(m, parameter, AsReal(answer, textio::ParseAnswer(answer), q.what));
}

void StoreParameters(Model& m, const std::array<std::string, kParameterCount>& answers) {
  for (int k = 0; k < kParameterCount; ++k) StoreParameter(m, static_cast<Parameter>(k), answers[k]);
}

void RunParameterDialog(Model& m, console::Console& console) {
  for (int k = 0; k < kParameterCount; ++k) {
    const Question& q = kQuestions[k];
    console.screen().Locate(q.row, kPromptColumn);
    const textio::Answer answer = textio::AskNumber(console, q.prompt);
    Store(m, static_cast<Parameter>(k), AsReal(answer.text, answer.value, q.what));
  }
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
