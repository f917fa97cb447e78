// JSON text.
#include "textio/json.h"

#include <cmath>

#include "console/utf8.h"
#include "textio/csv.h"

namespace textio {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

}  // namespace

std::string JsonString(std::string_view text) {
  std::string quoted = "\"";
  while (!text.empty()) {
    const console::Utf8Character c = console::FirstUtf8Character(text);
    if (!c.code_point) {
      quoted += "\\ufffd";
    } else if (*c.code_point == '"' || *c.code_point == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(*c.code_point);
    } else if (*c.code_point < 0x20 || *c.code_point == 0x7F) {
      const unsigned byte = static_cast<unsigned>(*c.code_point);
      quoted += "\\u00";
      quoted += kHexDigits[byte >> 4];
      quoted += kHexDigits[byte & 0xF];
    } else {
      quoted += text.substr(0, c.size);
    }
    text.remove_prefix(c.size);
  }
  return quoted + '"';
}

void JsonWriter::Start(std::string_view key) {
  if (!has_members_.empty()) {
    if (has_members_.back()) text_ += ',';
    has_members_.back() = true;
    text_ += '\n';
    text_.append(2 * has_members_.size(), ' ');
    if (in_object_.back()) text_ += JsonString(key) + ": ";
  }
}

void JsonWriter::Open(std::string_view key, char bracket) {
  Start(key);
  text_ += bracket;
  has_members_.push_back(false);
  in_object_.push_back(bracket == '{');
}

void JsonWriter::Close(char bracket) {
  const bool any = has_members_.back();
  has_members_.pop_back();
  in_object_.pop_back();
  if (any) {
    text_ += '\n';
    text_.append(2 * has_members_.size(), ' ');
  }
  text_ += bracket;
}

void JsonWriter::Member(std::string_view key, std::string_view value) {
  Start(key);
  text_ += value;
}

void JsonWriter::BeginObject(std::string_view key) { Open(key, '{'); }
void JsonWriter::EndObject() { Close('}'); }
void JsonWriter::BeginArray(std::string_view key) { Open(key, '['); }
void JsonWriter::EndArray() { Close(']'); }
void JsonWriter::String(std::string_view key, std::string_view value) {
  Member(key, JsonString(value));
}

void JsonWriter::Float(std::string_view key, float value) {
  Member(key, std::isfinite(value) ? CsvFloat(value) : "null");
}

void JsonWriter::Double(std::string_view key, double value) {
  Member(key, std::isfinite(value) ? CsvConverted(value) : "null");
}

void JsonWriter::Integer(std::string_view key, long long value) {
  Member(key, std::to_string(value));
}

void JsonWriter::Bool(std::string_view key, bool value) { Member(key, value ? "true" : "false"); }
void JsonWriter::Null(std::string_view key) { Member(key, "null"); }

void JsonWriter::IntegerArray(std::string_view key, const std::vector<int>& values) {
  std::string text = "[";
  for (size_t k = 0; k < values.size(); ++k) {
    if (k > 0) text += ", ";
    text += std::to_string(values[k]);
  }
  Member(key, text + ']');
}

std::string JsonWriter::Text() const { return text_ + '\n'; }

}  // namespace textio
