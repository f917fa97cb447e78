// The members of a JSON object read by name, each found by its path from the document's top, so
// that a message names the file and the member in full ("RUN.json: member network.map.nodes:
// expected a list"). A member that is missing or of the wrong kind throws console::Error.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/json_value.h"

namespace tools {

class JsonReader {
 public:
  // `path` and `value` must outlive the reader and every reader it hands out.
  JsonReader(const std::string& path, const JsonValue& value, std::string where)
      : path_(path), value_(value), where_(std::move(where)) {}

  [[noreturn]] void Fail(const std::string& key, const std::string& problem) const;

  const JsonValue* Find(const std::string& key, JsonValue::Kind kind, bool nullable) const;

  JsonReader Object(const std::string& key) const;
  std::optional<JsonReader> NullableObject(const std::string& key) const;
  double Number(const std::string& key) const;
  // A member that records of earlier versions do not hold: nothing when it is absent or null.
  std::optional<double> LaterNumber(const std::string& key) const;
  std::optional<double> NullableNumber(const std::string& key) const;
  int Integer(const std::string& key) const;
  std::string String(const std::string& key) const;
  std::vector<int> Integers(const std::string& key) const;
  // The items of a list that are objects, each a reader named by its place ("links[3]").
  std::vector<JsonReader> Objects(const std::string& key) const;
  const JsonValue& value() const { return value_; }
  std::string Name(const std::string& key) const {
    return where_.empty() ? key : where_ + "." + key;
  }

 private:
  const std::string& path_;
  const JsonValue& value_;
  std::string where_;
};

}  // namespace tools
