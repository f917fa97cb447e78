// The answer editor.
#include "console/answer_editor.h"

namespace console {

AnswerEdit ApplyKey(const Key& key, std::string& answer) {
  switch (key.kind) {
    case KeyKind::kEnter:
      return AnswerEdit::kEntered;
    case KeyKind::kEndOfInput:
      return AnswerEdit::kEndOfInput;
    case KeyKind::kCharacter:
      if (answer.size() >= kMaxAnswerLength) return AnswerEdit::kUnchanged;
      answer.push_back(static_cast<char>(key.byte));
      return AnswerEdit::kTyped;
    case KeyKind::kBackspace:
    case KeyKind::kLeft:
      if (answer.empty()) return AnswerEdit::kUnchanged;
      answer.pop_back();
      return AnswerEdit::kErased;
    case KeyKind::kEscape:
      if (answer.empty()) return AnswerEdit::kUnchanged;
      answer.clear();
      return AnswerEdit::kErased;
    case KeyKind::kIgnored:
      break;
  }
  return AnswerEdit::kUnchanged;
}

std::optional<std::string> ReadAnswerKeys(Keyboard& keys) {
  std::string answer;
  for (;;) {
    switch (ApplyKey(keys.ReadKey(), answer)) {
      case AnswerEdit::kEntered:
        return answer;
      case AnswerEdit::kEndOfInput:
        return std::nullopt;
      default:
        break;
    }
  }
}

}  // namespace console
