// A small recursive JSON parser: enough for the files this project writes, strict about the rest.
#include "tools/json_value.h"

#include <cstdlib>

#include "console/cp866.h"
#include "console/error.h"
#include "console/message_catalog.h"
#include "tools/plot_data.h"

namespace tools {
namespace {

using console::Localized;
using console::LocalizedFormat;

constexpr int kDeepest = 64;  // levels of nesting; the run record has four
constexpr const char* kOpenString = console::Translatable("a string not closed by a quote");

class Parser {
 public:
  Parser(const std::string& text, const std::string& source) : text_(text), source_(source) {}

  JsonValue Document() {
    JsonValue value = Value(0);
    SkipBlanks();
    if (at_ != text_.size()) Fail(Localized("extra text after the value"));
    return value;
  }

 private:
  [[noreturn]] void Fail(const std::string& problem) const {
    int line = 1;
    for (size_t i = 0; i < at_ && i < text_.size(); ++i) line += text_[i] == '\n';
    const char* where =
        at_ >= text_.size() ? Localized("the file is cut off (not written to the end?): ") : "";
    throw console::Error(
        LocalizedFormat("%s: line %d: %s%s", source_.c_str(), line, where, problem.c_str()));
  }

  void SkipBlanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t'))
      ++at_;
  }

  void Expect(char c) {
    SkipBlanks();
    if (at_ >= text_.size() || text_[at_] != c) Fail(LocalizedFormat("expected the sign %c", c));
    ++at_;
  }

  bool Take(char c) {
    SkipBlanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  bool TakeWord(const char* word) {
    const std::string w = word;
    if (text_.compare(at_, w.size(), w) != 0) return false;
    at_ += w.size();
    return true;
  }

  JsonValue Value(int depth) {
    if (depth > kDeepest) Fail(Localized("nested too deep"));
    SkipBlanks();
    if (at_ >= text_.size()) Fail(Localized("expected a value"));
    JsonValue value;
    const char c = text_[at_];
    if (c == '{') {
      ++at_;
      value.kind = JsonValue::Kind::kObject;
      if (Take('}')) return value;
      do {
        SkipBlanks();
        if (at_ >= text_.size() || text_[at_] != '"')
          Fail(Localized("expected a member name in quotes"));
        std::string key = String();
        Expect(':');
        if (!value.members.contains(key)) value.keys.push_back(key);
        value.members[key] = Value(depth + 1);
      } while (Take(','));
      Expect('}');
    } else if (c == '[') {
      ++at_;
      value.kind = JsonValue::Kind::kArray;
      if (Take(']')) return value;
      do {
        value.items.push_back(Value(depth + 1));
      } while (Take(','));
      Expect(']');
    } else if (c == '"') {
      value.kind = JsonValue::Kind::kString;
      value.text = String();
    } else if (TakeWord("null")) {
    } else if (TakeWord("true")) {
      value.kind = JsonValue::Kind::kBool;
      value.boolean = true;
    } else if (TakeWord("false")) {
      value.kind = JsonValue::Kind::kBool;
    } else {
      const size_t start = at_;
      while (at_ < text_.size() &&
             std::string_view("+-.eE0123456789").find(text_[at_]) != std::string_view::npos)
        ++at_;
      value.kind = JsonValue::Kind::kNumber;
      value.text = text_.substr(start, at_ - start);
      const std::optional<double> number = ParseDecimal(value.text);
      if (!number) {
        at_ = start;
        Fail(LocalizedFormat("expected a value, read «%s»",
                             console::PrintableText(text_.substr(start, 20)).c_str()));
      }
      value.number = *number;
    }
    return value;
  }

  static void AppendUtf8(std::string& s, long code) {
    if (code < 0x80) {
      s += static_cast<char>(code);
    } else if (code < 0x800) {
      s += static_cast<char>(0xc0 | (code >> 6));
      s += static_cast<char>(0x80 | (code & 0x3f));
    } else {
      s += static_cast<char>(0xe0 | (code >> 12));
      s += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
      s += static_cast<char>(0x80 | (code & 0x3f));
    }
  }

  // A string from its opening quote on; \u within the basic plane (the writer's U+FFFD and
  // control bytes).
  std::string String() {
    ++at_;
    std::string s;
    while (true) {
      if (at_ >= text_.size()) Fail(Localized(kOpenString));
      const char c = text_[at_++];
      if (c == '"') return s;
      if (static_cast<unsigned char>(c) < 0x20) {
        --at_;  // the line it stands on
        Fail(Localized("a control character inside a string"));
      }
      if (c != '\\') {
        s += c;
        continue;
      }
      if (at_ >= text_.size()) Fail(Localized(kOpenString));
      const char e = text_[at_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          s += e;
          break;
        case 'n':
          s += '\n';
          break;
        case 't':
          s += '\t';
          break;
        case 'r':
          s += '\r';
          break;
        case 'b':
          s += '\b';
          break;
        case 'f':
          s += '\f';
          break;
        case 'u': {
          const std::string hex = text_.substr(at_, 4);
          char* end = nullptr;
          const long code = std::strtol(hex.c_str(), &end, 16);
          if (hex.size() != 4 || *end != '\0' || (code >= 0xd800 && code < 0xe000)) {
            Fail(LocalizedFormat("bad escape \\u%s", console::PrintableText(hex).c_str()));
          }
          AppendUtf8(s, code);
          at_ += 4;
          break;
        }
        default:
          Fail(LocalizedFormat("bad escape \\%c", e));
      }
    }
  }

  const std::string& text_;
  const std::string& source_;
  size_t at_ = 0;
};

}  // namespace

JsonValue ParseJson(const std::string& text, const std::string& source) {
  return Parser(text, source).Document();
}

}  // namespace tools
