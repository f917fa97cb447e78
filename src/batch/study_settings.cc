// The study settings' values and tables.
#include "batch/study_settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "batch/option_values.h"
#include "batch/usage_error.h"
#include "console/error.h"
#include "console/file_source.h"

namespace batch {
namespace {

constexpr console::FileFormat kTableFileFormat{"файл таблицы", 1024 * 1024};

std::string Quoted(std::string_view text) { return "«" + std::string(text) + "»"; }

// The text has passed NumberTextProblem: the answer syntax, with E or D before an exponent.
double NumberOf(std::string_view text) {
  std::string number(text);
  for (char& c : number) {
    if (c == 'D' || c == 'd') c = 'E';
  }
  return std::strtod(number.c_str(), nullptr);
}

// The number of a table cell, or a UsageError naming where it is.
double CellNumber(std::string_view cell, const std::string& where) {
  if (const auto problem = NumberTextProblem(cell)) {
    throw UsageError(where + ": " + Quoted(cell) + " — не число: " + *problem);
  }
  const double value = NumberOf(cell);
  if (!std::isfinite(value)) throw UsageError(where + ": " + Quoted(cell) + " — слишком велико");
  return value;
}

std::string Shown(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

bool StudySettings::AnyGiven() const {
  for (const auto& value : given) {
    if (value) return true;
  }
  return false;
}

double StudySettings::Number(Setting s) const {
  const auto& value = given[static_cast<int>(s)];
  return NumberOf(value ? *value : RowOf(s).default_text);
}

std::optional<std::string> SettingValueProblem(const SettingRow& row, std::string_view value) {
  switch (row.kind) {
    case SettingKind::kFile:
      return std::nullopt;
    case SettingKind::kStart:
      if (value == "rest" || value == "steady") return std::nullopt;
      return "ожидалось rest или steady";
    default:
      break;
  }
  if (auto problem = NumberTextProblem(value)) return problem;
  const double number = NumberOf(value);
  if (!std::isfinite(number)) return "слишком велико";
  switch (row.kind) {
    case SettingKind::kNonNegative:
      if (number < 0) return "отрицательное значение";
      break;
    case SettingKind::kPositive:
      if (number <= 0) return "ожидалось больше нуля";
      break;
    case SettingKind::kOpening:
      if (number < 0 || number > 1) return "открытие вне 0…1";
      break;
    default:
      break;
  }
  return std::nullopt;
}

pipesurge::TimeTable ReadTimeTable(const std::string& path, const char* what, double least,
                                   double most, double value_scale) {
  std::optional<std::string> contents;
  try {
    contents = console::ReadRegularFile(path, kTableFileFormat);
  } catch (const console::Error& error) {
    throw UsageError(error.what());
  }
  if (!contents) throw UsageError(path + ": " + what + " не найден");
  pipesurge::TimeTable table;
  int row = 0;
  for (size_t from = 0; from < contents->size();) {
    size_t end = contents->find('\n', from);
    if (end == std::string::npos) end = contents->size();
    std::string line = contents->substr(from, end - from);
    from = end + 1;
    ++row;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (char& c : line) {
      if (c == '\t' || c == ',' || c == ';') c = ' ';
    }
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos || line[first] == '#') continue;
    const std::string where = path + ", строка " + std::to_string(row);
    std::vector<std::string_view> cells;
    const std::string_view text(line);
    for (size_t at = first; at < text.size();) {
      const size_t stop = std::min(text.find(' ', at), text.size());
      cells.push_back(text.substr(at, stop - at));
      at = text.find_first_not_of(' ', stop);
      if (at == std::string::npos) break;
    }
    if (cells.size() != 2) {
      throw UsageError(where + ": " + Quoted(line) + " — ожидалось два числа: время и значение");
    }
    const double time = CellNumber(cells[0], where);
    const double value = CellNumber(cells[1], where);
    if (!table.time.empty() && time <= table.time.back()) {
      throw UsageError(where + ": время " + Quoted(cells[0]) +
                       " не больше времени предыдущей строки");
    }
    if (value < least || value > most) {
      throw UsageError(where + ": значение " + Quoted(cells[1]) + " вне " + Shown(least) + "…" +
                       Shown(most));
    }
    table.time.push_back(time);
    table.value.push_back(value * value_scale);
  }
  if (table.time.empty()) throw UsageError(path + ": в таблице нет ни одной строки");
  return table;
}

}  // namespace batch
