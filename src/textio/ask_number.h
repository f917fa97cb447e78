// A console question with a numeric answer: the prompt, "? ", the typed answer, its value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "model/extended.h"

namespace textio {

using pipesurge::Ext;

struct Answer {
  std::string text;  // as typed, CP866
  Ext value = 0;     // the number it begins with, 0 if none
};

// Writes the prompt at the cursor (no placement check) followed by "? ", reads the answer and
// ends the row. An answer without a number gives 0; the question is never repeated. Nothing
// when the input ended before an answer.
std::optional<Answer> AskNumber(console::Console& console, std::string_view prompt);

}  // namespace textio
