// Reading a JSON object's members.
#include "tools/json_reader.h"

#include "console/error.h"
#include "console/message_catalog.h"

namespace tools {
namespace {

using console::Localized;
using Kind = JsonValue::Kind;

const char* KindExpected(Kind kind) {
  switch (kind) {
    case Kind::kObject:
      return Localized("expected an object");
    case Kind::kArray:
      return Localized("expected a list");
    case Kind::kNumber:
      return Localized("expected a number");
    case Kind::kString:
      return Localized("expected a string");
    default:
      return Localized("expected a value");
  }
}

}  // namespace

void JsonReader::Fail(const std::string& key, const std::string& problem) const {
  throw console::Error(console::LocalizedFormat("%s: member %s: %s", path_.c_str(),
                                                Name(key).c_str(), problem.c_str()));
}

const JsonValue* JsonReader::Find(const std::string& key, Kind kind, bool nullable) const {
  const auto it = value_.members.find(key);
  if (it == value_.members.end()) Fail(key, Localized("not in the file"));
  if (nullable && it->second.kind == Kind::kNull) return nullptr;
  if (it->second.kind != kind) Fail(key, KindExpected(kind));
  return &it->second;
}

JsonReader JsonReader::Object(const std::string& key) const {
  return JsonReader(path_, *Find(key, Kind::kObject, false), Name(key));
}

std::optional<JsonReader> JsonReader::NullableObject(const std::string& key) const {
  const JsonValue* v = Find(key, Kind::kObject, true);
  if (!v) return std::nullopt;
  return JsonReader(path_, *v, Name(key));
}

double JsonReader::Number(const std::string& key) const {
  return Find(key, Kind::kNumber, false)->number;
}

std::optional<double> JsonReader::LaterNumber(const std::string& key) const {
  if (!value_.members.contains(key)) return std::nullopt;
  return NullableNumber(key);
}

std::optional<double> JsonReader::NullableNumber(const std::string& key) const {
  const JsonValue* v = Find(key, Kind::kNumber, true);
  return v ? std::optional<double>(v->number) : std::nullopt;
}

int JsonReader::Integer(const std::string& key) const {
  const double n = Number(key);
  if (n != static_cast<int>(n)) Fail(key, Localized("expected a whole number"));
  return static_cast<int>(n);
}

std::string JsonReader::String(const std::string& key) const {
  return Find(key, Kind::kString, false)->text;
}

std::vector<int> JsonReader::Integers(const std::string& key) const {
  std::vector<int> values;
  for (const JsonValue& item : Find(key, Kind::kArray, false)->items) {
    if (item.kind != Kind::kNumber || item.number != static_cast<int>(item.number)) {
      Fail(key, Localized("expected a list of whole numbers"));
    }
    values.push_back(static_cast<int>(item.number));
  }
  return values;
}

std::vector<JsonReader> JsonReader::Objects(const std::string& key) const {
  std::vector<JsonReader> objects;
  const std::vector<JsonValue>& items = Find(key, Kind::kArray, false)->items;
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string place = key + "[" + std::to_string(i) + "]";
    if (items[i].kind != Kind::kObject) Fail(place, KindExpected(Kind::kObject));
    objects.emplace_back(path_, items[i], Name(place));
  }
  return objects;
}

}  // namespace tools
