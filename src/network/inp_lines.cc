// A network input file cut into sections, lines and fields.
#include "network/inp_lines.h"

#include <cctype>

namespace network {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Cuts `text` at its first semicolon outside double quotes.
size_t CommentStart(std::string_view text) {
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (text[i] == ';' && !quoted) return i;
  }
  return std::string_view::npos;
}

std::vector<std::string> Fields(std::string_view text) {
  std::vector<std::string> fields;
  size_t i = 0;
  while (i < text.size()) {
    if (IsBlank(text[i])) {
      ++i;
      continue;
    }
    std::string field;
    if (text[i] == '"') {
      const size_t end = text.find('"', i + 1);
      const size_t stop = end == std::string_view::npos ? text.size() : end;
      field = text.substr(i + 1, stop - i - 1);
      i = stop == text.size() ? stop : stop + 1;
    } else {
      const size_t start = i;
      while (i < text.size() && !IsBlank(text[i])) ++i;
      field = text.substr(start, i - start);
    }
    fields.push_back(std::move(field));
  }
  return fields;
}

}  // namespace

std::vector<InpSection> SplitSections(std::string_view text) {
  std::vector<InpSection> sections(1);
  int number = 0;
  size_t position = 0;
  while (position < text.size()) {
    size_t end = text.find('\n', position);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = text.substr(position, end - position);
    position = end + 1;
    ++number;
    const size_t comment_start = CommentStart(raw);
    const std::string_view data = Trimmed(raw.substr(0, comment_start));
    if (data.empty()) continue;
    if (data.front() == '[') {
      const size_t close = data.find(']');
      std::string name;
      for (char c : data.substr(1, close == std::string_view::npos ? data.size() - 1 : close - 1)) {
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      }
      sections.push_back({std::string(Trimmed(name)), number, {}});
      continue;
    }
    InpLine line;
    line.number = number;
    line.fields = Fields(data);
    line.text = data;
    if (comment_start != std::string_view::npos) {
      line.comment = Trimmed(raw.substr(comment_start + 1));
    }
    sections.back().lines.push_back(std::move(line));
  }
  return sections;
}

}  // namespace network
