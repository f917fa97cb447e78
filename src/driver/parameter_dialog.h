// The seven questions of a run, each answer converted to SI units at once.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "driver/parameter_table.h"
#include "filesys/file_source.h"
#include "model/model.h"

namespace driver {

// The answers as a file, one per line as the dialog reads them from a pipe: seven short lines,
// room for seven answers of 255 characters of three UTF-8 bytes each and a note after them.
inline constexpr filesys::FileFormat kAnswersFileFormat{"файл ответов", 16 * 1024};

// All seven answers in the dialog's order, and Gravity, without a dialog: each answer (CP866
// text, the console's answer syntax) stored as the dialog stores it, read as a real, then
// converted to SI. An answer without a number is 0; one too large for a real throws
// console::Error quoting it.
void StoreParameters(pipesurge::Model& model,
                     const std::array<std::string, kParameterCount>& answers);

// Asks at rows 2..5 and 7..9, column 4; sets Gravity to 9.81; leaves the cursor at row 10.
// Every answer is accepted as typed (an answer without a number is 0). An answer too large for
// a real ends the run, and so does the end of input before an answer (the answers ran out, or
// Ctrl+D), naming the question; nothing is stored for it then.
void RunParameterDialog(pipesurge::Model& model, console::Console& console);

// What is wrong with the answer for a run, or nothing: "число слишком велико" when the answer or
// its SI value is too large for a real (storing it would end the run: the answer refused, or an
// overflow in the conversion), else what its SI value would leave without meaning in the model
// (ValueProblem).
std::optional<std::string> AnswerProblem(Parameter parameter, std::string_view answer);

// A density, viscosity or modulus of 0 or less would divide by zero or leave the pipe without a
// wave: refused before the run starts, naming the answer and its unit.
void CheckParameters(const pipesurge::Model& model);

}  // namespace driver
