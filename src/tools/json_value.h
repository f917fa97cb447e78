// JSON read back: the run record that the batch program writes, parsed into a tree of values.
// A text that is no JSON throws console::Error naming the file, the line and what was expected.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tools {

struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string text;  // a string's value; a number's text as written
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;
  std::vector<std::string> keys;  // of the members, in the order of the text
};

// The whole text as one JSON value; `source` names it in an error.
JsonValue ParseJson(const std::string& text, const std::string& source);

}  // namespace tools
