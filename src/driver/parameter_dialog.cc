// The parameter dialog.
#include "driver/parameter_dialog.h"

#include <string_view>

#include "console/core_text.h"
#include "console/cp866.h"
#include "console/error.h"
#include "model/constants.h"
#include "textio/ask_number.h"
#include "textio/number_store.h"
#include "textio/number_syntax.h"

namespace driver {
namespace {

using pipesurge::Ext;
using pipesurge::Model;

constexpr int kPromptColumn = 4;

constexpr console::CoreText kAnswerTooLarge = console::CoreMessage(
    "answer «%s» (%s): the number is too large", "ответ «%s» (%s): число слишком велико");
constexpr console::CoreText kNoRunPossible = console::CoreMessage(
    "%s: no run is possible (the answer in %s)", "%s: расчёт невозможен (ответ в %s)");

// The answer as a real, as typed (the unit conversion follows separately).
float AsReal(std::string_view text, Ext value, const ParameterRow& row) {
  const std::optional<float> stored = textio::StoreReal(value);
  if (!stored) {
    throw console::Error(console::CoreFormat(kAnswerTooLarge,
                                             console::Cp866ToUtf8(std::string(text)),
                                             console::CoreWords({row.tool_name, row.name})));
  }
  return *stored;
}

// The answer is stored as a float first, then converted in extended precision; InSI rounds
// this to float once.
Ext InSIExtended(const ParameterRow& row, float answer) {
  return Ext{answer} * row.to_si_multiplier / row.to_si_divisor;
}

float InSI(const ParameterRow& row, float answer) {
  return static_cast<float>(InSIExtended(row, answer));
}

void Store(Model& m, Parameter parameter, float answer) {
  const ParameterRow& row = RowOf(parameter);
  float& value = m.*row.field;
  value = answer;
  value = InSI(row, value);
  // A conversion that overflows a float leaves the answer stored and traps only at the next x87
  // instruction: waiting for it here reports the fault in the dialog, whatever comes next.
  __asm__ volatile("fwait" ::: "memory");
  // Gravity is not asked: it is set between the fourth and the fifth question.
  if (parameter == Parameter::kValveClosingTime) {
    m.Gravity = static_cast<float>(pipesurge::kGravity);
  }
}

}  // namespace

void StoreParameters(Model& m, const std::array<std::string, kParameterCount>& answers) {
  for (int k = 0; k < kParameterCount; ++k) {
    const Parameter parameter = static_cast<Parameter>(k);
    Store(m, parameter, AsReal(answers[k], textio::ParseAnswer(answers[k]), RowOf(parameter)));
  }
}

void RunParameterDialog(Model& m, console::Console& console) {
  for (int k = 0; k < kParameterCount; ++k) {
    const ParameterRow& row = kParameters[k];
    console.screen().Locate(row.dialog_row, kPromptColumn);
    const std::optional<textio::Answer> answer = textio::AskNumber(console, row.prompt);
    if (!answer) {
      throw console::Error(std::string("ввод кончился, нет ответа на вопрос ") +
                           std::to_string(k + 1) + " из " + std::to_string(kParameterCount) + " (" +
                           row.name + "): расчёт не начат");
    }
    Store(m, static_cast<Parameter>(k), AsReal(answer->text, answer->value, row));
  }
}

std::optional<std::string> AnswerProblem(Parameter parameter, std::string_view answer) {
  const std::optional<float> value = textio::StoreReal(textio::ParseAnswer(answer));
  if (!value) return console::CoreWords(textio::kNumberTooLarge);
  const ParameterRow& row = RowOf(parameter);
  // Decided before any conversion, so that no arithmetic trap fires here.
  const std::optional<float> si = textio::StoreReal(InSIExtended(row, *value));
  if (!si) return console::CoreWords(textio::kNumberTooLarge);
  return ValueProblem(row, *si);
}

void CheckParameters(const Model& m) {
  for (const ParameterRow& row : kParameters) {
    if (const std::optional<std::string> problem = ValueProblem(row, m.*row.field)) {
      throw console::Error(console::CoreFormat(kNoRunPossible, *problem,
                                               console::CoreWords({row.tool_unit, row.unit})));
    }
  }
}

}  // namespace driver
