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
    EXPECT_THAT(error.what(), HasSubstr("ответ «1E39» (время нарастания)"));
  }
}

TEST(ParameterDialogTest, ZeroDensityOrViscosityIsRefusedAfterTheDialog) {
  pipesurge::Model m;
  m.Density = 1000;
  m.KinematicViscosity = 1e-6f;
  EXPECT_NO_THROW(CheckLiquidProperties(m));
  m.Density = 0;
  EXPECT_THROW(CheckLiquidProperties(m), console::Error);
  m.Density = 1000;
  m.KinematicViscosity = 0;
  EXPECT_THROW(CheckLiquidProperties(m), console::Error);
}

}  // namespace
}  // namespace driver
