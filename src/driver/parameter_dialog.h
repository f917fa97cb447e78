// The seven questions of a run, each answer converted to SI units at once.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/file_source.h"
#include "model/model.h"

namespace driver {

// The seven parameters in the order the dialog asks them, each in the dialog's unit.
enum class Parameter {
  kP100,              // kPa
  kPressureRiseTime,  // s
  kP200,              // kPa
  kValveClosingTime,  // s
  kDensity,           // kg/m³
  kViscosity,         // St
  kElasticModulus,    // MPa
};
inline constexpr int kParameterCount = 7;

// The answers as a file, one per line as the dialog reads them from a pipe: seven short lines,
// room for seven answers of 255 characters of three UTF-8 bytes each and a note after them.
inline constexpr console::FileFormat kAnswersFileFormat{"файл ответов", 16 * 1024};

// Stores an answer (CP866 text, the console's answer syntax) as the dialog stores it: read as a
// real, then converted to SI. An answer without a number is 0; one too large for a real throws
// console::Error quoting it.
void StoreParameter(pipesurge::Model& model, Parameter parameter, std::string_view answer);

// All seven answers in the dialog's order, and Gravity, without a dialog.
void StoreParameters(pipesurge::Model& model,
                     const std::array<std::string, kParameterCount>& answers);

// Asks at rows 2..5 and 7..9, column 4; sets Gravity to 9.81; leaves the cursor at row 10.
// Every answer is accepted as typed (an answer without a number is 0); only an answer too large
// for a real ends the run.
void RunParameterDialog(pipesurge::Model& model, console::Console& console);

// A density or viscosity of 0 would divide by zero in every step: refused before the run
// starts, with a message saying which answer it was.
void CheckLiquidProperties(const pipesurge::Model& model);

}  // namespace driver
