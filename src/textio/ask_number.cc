// The console question.
#include "textio/ask_number.h"

#include "textio/number_syntax.h"

namespace textio {

Answer AskNumber(console::Console& console, std::string_view prompt) {
  console.screen().Write(prompt);
  console.screen().Write("? ");
  Answer answer;
  answer.text = console.ReadAnswer();
  answer.value = ParseAnswer(answer.text);
  return answer;
}

}  // namespace textio
