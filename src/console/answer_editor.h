// The editing of a console answer apart from its echo: what each key does to the answer typed so
// far. The console's question shows the answer as it goes; an answers file read without a
// console goes through the same rule, so that a line gives the same answer text either way.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "console/keyboard.h"

namespace console {

// What an answer takes; characters beyond it are ignored.
inline constexpr size_t kMaxAnswerLength = 255;

enum class AnswerEdit {
  kTyped,       // one character added at the end
  kErased,      // the last character (Backspace, Left arrow) or all of them (Esc) taken away
  kUnchanged,   // a key that does nothing here, or nothing left to erase or room to type
  kEntered,     // Enter: the answer is complete
  kEndOfInput,  // the input ended before Enter: the question got no answer
};

AnswerEdit ApplyKey(const Key& key, std::string& answer);

// One answer from the keys alone, nothing shown; nothing when the input ends before Enter.
std::optional<std::string> ReadAnswerKeys(Keyboard& keys);

}  // namespace console
