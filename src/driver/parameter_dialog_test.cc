#include "driver/parameter_dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "console/error.h"
#include "driver/driver_fixture.h"
#include "model/extended.h"
#include "textio/cp866_text.h"

namespace driver {
namespace {

using pipesurge::Ext;
using testing::HasSubstr;
using textio::operator""_cp866;

struct Dialog : DriverFixture {
  explicit Dialog(std::initializer_list<std::string> answers)
      : DriverFixture(console::ScriptedKeyboard::Lines(answers)) {}
};

TEST(ParameterDialogTest, AsksSevenQuestionsAtTheirRowsAndConvertsToSI) {
  Dialog f({"500", "2", "12abc", "5", "1000", "0.01", "2030"});
  RunParameterDialog(*f.model, f.console);
  EXPECT_EQ(f.Row(1), "");
  EXPECT_EQ(
      f.Row(2),
      "   " + std::string("Укажите давление на входе в тpубопpовод P100 (кПа)=  "_cp866) + "? 500");
  EXPECT_EQ(f.Row(3),
            "   " + std::string("Укажите вpемя наpастания давления (сек) ="_cp866) + "? 2");
  EXPECT_EQ(f.Row(4),
            "   " + std::string("Укажите давление на выходе из тpубопpовода P200 (кПа)="_cp866) +
                "? 12abc");
  EXPECT_EQ(
      f.Row(5),
      "   " + std::string("Укажите вpемя закpытия задвижки в конце тpубопpовода"_cp866) + "? 5");
  EXPECT_EQ(f.Row(6), "");
  EXPECT_EQ(f.Row(7),
            "   " + std::string("Укажите плотность жидкости (кг/м куб)= "_cp866) + "? 1000");
  EXPECT_EQ(f.Row(8),
            "   " + std::string("Укажите кинематич коэфф-т вязкости (ст)="_cp866) + "? 0.01");
  EXPECT_EQ(f.Row(9), "   " + std::string("Укажите модуль упpугости (МПа)"_cp866) + "? 2030");
  EXPECT_EQ(f.console.screen().row(), 10);
  EXPECT_EQ(f.console.screen().column(), 1);

  const pipesurge::Model& m = *f.model;
  EXPECT_EQ(m.P100, 500000.0f);
  EXPECT_EQ(m.PressureRiseTime, 2.0f);
  EXPECT_EQ(m.P200, 12000.0f);  // "12abc" is 12
  EXPECT_EQ(m.ValveClosingTime, 5.0f);
  EXPECT_EQ(m.Gravity, static_cast<float>(9.81));
  EXPECT_EQ(m.Density, 1000.0f);
  // The answer is stored as a float first, then divided in extended precision.
  EXPECT_EQ(m.KinematicViscosity, static_cast<float>(Ext{0.01f} / 10000));
  EXPECT_EQ(m.ElasticModulus, 2030e6f);
}

TEST(ParameterDialogTest, AnEmptyAnswerOrOneWithoutANumberEntersZero) {
  Dialog f({"", "abc", "", "", "", "", ""});
  f.model->P100 = 1;
  f.model->PressureRiseTime = 1;
  RunParameterDialog(*f.model, f.console);
  EXPECT_EQ(f.model->P100, 0.0f);
  EXPECT_EQ(f.model->PressureRiseTime, 0.0f);
  EXPECT_EQ(f.model->ElasticModulus, 0.0f);
  EXPECT_EQ(f.model->Gravity, static_cast<float>(9.81));
}

TEST(ParameterDialogTest, AnAnswerTooLargeForARealEndsTheRunNamingIt) {
  Dialog f({"1", "1E39"});
  try {
    RunParameterDialog(*f.model, f.console);
    ADD_FAILURE() << "accepted";
  } catch (const console::Error& error) {
    EXPECT_THAT(error.what(), HasSubstr("ответ «1E39» (время нарастания давления)"));
  }
}

TEST(ParameterDialogTest, AnswersThatRunOutEndTheRunNamingTheQuestionWithoutAnAnswer) {
  // Four lines: the fifth question gets none. An empty line is an answer, 0.
  Dialog f({"500", "", "0", "5"});
  try {
    RunParameterDialog(*f.model, f.console);
    ADD_FAILURE() << "accepted";
  } catch (const console::Error& error) {
    EXPECT_STREQ(
        error.what(),
        "ввод кончился, нет ответа на вопрос 5 из 7 (плотность жидкости): расчёт не начат");
  }
  EXPECT_EQ(f.model->Density, 0.0f);
}

// Each value next to the answers that make a meaningful run; the message when it is refused.
TEST(ParameterDialogTest, ValuesThatLeaveTheModelWithoutMeaningAreRefusedByName) {
  const struct {
    Parameter parameter;
    const char* answer;
    const char* refusal;  // nullptr: accepted
  } cases[] = {
      {Parameter::kElasticModulus, "0",
       "модуль упругости равен нулю: расчёт невозможен (ответ в МПа)"},
      {Parameter::kElasticModulus, "-2030",
       "модуль упругости отрицателен: расчёт невозможен (ответ в МПа)"},
      {Parameter::kElasticModulus, "",
       "модуль упругости равен нулю: расчёт невозможен (ответ в МПа)"},
      {Parameter::kDensity, "0",
       "плотность жидкости равна нулю: расчёт невозможен (ответ в кг/м³)"},
      {Parameter::kDensity, "-1000",
       "плотность жидкости отрицательна: расчёт невозможен (ответ в кг/м³)"},
      {Parameter::kViscosity, "-0.01",
       "кинематическая вязкость жидкости отрицательна: расчёт невозможен (ответ в Ст)"},
      {Parameter::kViscosity, "0",
       "кинематическая вязкость жидкости равна нулю: расчёт невозможен (ответ в Ст)"},
      // Smaller than the least float once converted to m²/s: zero in the model.
      {Parameter::kViscosity, "1E-42",
       "кинематическая вязкость жидкости равна нулю: расчёт невозможен (ответ в Ст)"},
      {Parameter::kP100, "-50", nullptr},
      {Parameter::kP200, "-100", nullptr},
      {Parameter::kValveClosingTime, "-1", nullptr},
      {Parameter::kPressureRiseTime, "0", nullptr},
      {Parameter::kPressureRiseTime, "-2", nullptr},
      {Parameter::kElasticModulus, "1E-30", nullptr},
  };
  const std::array<std::string, kParameterCount> sound = {"500",  "2",    "0",   "5",
                                                          "1000", "0.01", "2030"};
  for (const auto& c : cases) {
    std::array<std::string, kParameterCount> answers = sound;
    answers[static_cast<int>(c.parameter)] = c.answer;
    pipesurge::Model m;
    StoreParameters(m, answers);
    const std::optional<std::string> problem = AnswerProblem(c.parameter, c.answer);
    if (c.refusal == nullptr) {
      EXPECT_NO_THROW(CheckParameters(m)) << c.answer;
      EXPECT_EQ(problem, std::nullopt) << c.answer;
      continue;
    }
    try {
      CheckParameters(m);
      ADD_FAILURE() << c.answer << " accepted";
    } catch (const console::Error& error) {
      EXPECT_STREQ(error.what(), c.refusal);
    }
    // The same rule for an answer on its own, as the batch program checks its options.
    EXPECT_TRUE(problem && std::string(c.refusal).starts_with(*problem)) << c.answer;
  }
}

// Storing these would end the run: the answer is refused as a real, or its conversion to SI
// overflows. The batch program refuses them on its command line by this rule.
TEST(ParameterDialogTest, AnswersTooLargeForARealAsTypedOrInSIAreNamed) {
  const std::pair<Parameter, const char*> too_large[] = {
      {Parameter::kP100, "1E39"},            // no float as typed
      {Parameter::kDensity, "3.5E38"},       // just above the largest float
      {Parameter::kP100, "3.5E35"},          // a float in kPa, none in Pa
      {Parameter::kElasticModulus, "1E38"},  // a float in MPa, none in Pa
      {Parameter::kP200, "-1E36"},
  };
  for (const auto& [parameter, answer] : too_large) {
    EXPECT_EQ(AnswerProblem(parameter, answer), "число слишком велико") << answer;
  }
  for (const auto& [parameter, answer] :
       {std::pair{Parameter::kP100, "3.4E35"}, std::pair{Parameter::kDensity, "3.4E38"},
        std::pair{Parameter::kViscosity, "3.4E38"}}) {
    EXPECT_EQ(AnswerProblem(parameter, answer), std::nullopt) << answer;
  }
}

}  // namespace
}  // namespace driver
