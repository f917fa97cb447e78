// The console question.
#include "textio/ask_number.h"

#include "textio/number_syntax.h"

namespace textio {

std::optional<Answer> AskNumber(console::Console& console, std::string_view prompt) {
  console.screen().Write(prompt);
  console.screen().Write("? ");
  std::optional<std::string> text = console.ReadAnswer();
  if (!text) return std::nullopt;
  Answer answer;
  answer.text = std::move(*text);
  answer.value = ParseAnswer(answer.text);
  return answer;
}

}  // namespace textio
