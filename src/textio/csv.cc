// Reading and writing comma-separated tables.
#include "textio/csv.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "console/error.h"

namespace textio {

std::vector<CsvRecord> ReadCsv(std::string_view text, char separator,
                               const std::string& file_name) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<CsvRecord> records;
  size_t i = 0;
  int line = 1;
  while (i < text.size()) {
    CsvRecord record;
    record.row = static_cast<int>(records.size()) + 1;
    record.line = line;
    std::string cell;
    while (true) {
      if (i < text.size() && text[i] == '"' && cell.empty()) {
        const int opened_on = line;
        ++i;
        while (true) {
          if (i >= text.size()) {
            throw console::Error(file_name + ": строка " + std::to_string(record.row) +
                                 ": кавычка, открытая в строке файла " + std::to_string(opened_on) +
                                 ", не закрыта до конца файла");
          }
          if (text[i] == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
              cell += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          if (text[i] == '\n') ++line;
          cell += text[i++];
        }
        if (i < text.size() && text[i] != separator && text[i] != '\n' && text[i] != '\r') {
          throw console::Error(file_name + ": строка " + std::to_string(record.row) + ", столбец " +
                               ColumnLetter(static_cast<int>(record.cells.size())) +
                               ": после закрывающей кавычки ожидался разделитель или конец строки");
        }
      }
      while (i < text.size() && text[i] != separator && text[i] != '\n' && text[i] != '\r') {
        cell += text[i++];
      }
      if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] != '\n') {
        throw console::Error(file_name + ": строка " + std::to_string(record.row) +
                             ": строки кончаются одним символом CR (возврат каретки) без LF: "
                             "сохраните таблицу с концами строк LF или CR LF");
      }
      record.cells.push_back(std::move(cell));
      cell.clear();
      if (i < text.size() && text[i] == separator) {
        ++i;
        continue;
      }
      if (i < text.size() && text[i] == '\r') ++i;
      if (i < text.size() && text[i] == '\n') {
        ++i;
        ++line;
      }
      break;
    }
    records.push_back(std::move(record));
  }
  return records;
}

std::string CsvCell(std::string_view text, char separator) {
  const bool quoted =
      text.find_first_of(std::string{separator, '"', '\r', '\n'}) != std::string_view::npos ||
      (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quoted) return std::string(text);
  std::string cell = "\"";
  for (char c : text) {
    if (c == '"') cell += '"';
    cell += c;
  }
  return cell + '"';
}

char SpreadsheetSeparator(std::string_view text) {
  const std::string_view header = text.substr(0, text.find('\n'));
  return header.find(';') != std::string_view::npos && header.find(',') == std::string_view::npos
             ? ';'
             : ',';
}

std::string SpreadsheetDecimal(std::string_view cell, char separator) {
  std::string text(cell);
  if (separator == ';') {
    for (char& c : text) {
      if (c == ',') c = '.';
    }
  }
  return text;
}

std::string ColumnLetter(int column) {
  std::string letters;
  for (int n = column + 1; n > 0; n = (n - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  }
  return letters;
}

bool IsBlank(const CsvRecord& record) {
  for (const std::string& cell : record.cells) {
    if (!cell.empty()) return false;
  }
  return true;
}

std::string CsvFloat(float value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string CsvConverted(double value) {
  // Rounding to float beyond its range would raise the overflow trap of the run.
  if (std::fabs(value) <= std::numeric_limits<float>::max()) {
    return CsvFloat(static_cast<float>(value));
  }
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace textio
