// JSON text for the record a run leaves beside its tables: objects and arrays written in order,
// two blanks of indent a level, strings escaped (a quote, a backslash, the control bytes; a byte
// that is no UTF-8 becomes U+FFFD, so that the file is always valid), numbers as the CSV tables
// write them: a float at full single precision in the shortest text that reads back to it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace textio {

// The quoted JSON string of a text.
std::string JsonString(std::string_view text);

// Builds one JSON value. Inside an object every member names its key; inside an array the key
// is left empty. A number that is not finite (JSON has none) is written as null.
class JsonWriter {
 public:
  void BeginObject(std::string_view key = {});
  void EndObject();
  void BeginArray(std::string_view key = {});
  void EndArray();
  void String(std::string_view key, std::string_view value);
  void Float(std::string_view key, float value);
  void Double(std::string_view key, double value);  // rounded to float as CsvConverted does
  void Integer(std::string_view key, long long value);
  void Bool(std::string_view key, bool value);
  void Null(std::string_view key);
  // On one line: [3, 4, 5].
  void IntegerArray(std::string_view key, const std::vector<int>& values);

  // The text with its line end, once every object and array is closed.
  std::string Text() const;

 private:
  void Open(std::string_view key, char bracket);
  void Close(char bracket);
  void Member(std::string_view key, std::string_view value);
  void Start(std::string_view key);

  std::string text_;
  std::vector<bool> has_members_;  // per open level
  std::vector<bool> in_object_;
};

}  // namespace textio
