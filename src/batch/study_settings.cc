// The study settings' values and tables.
#include "batch/study_settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "batch/option_values.h"
#include "batch/usage_error.h"
#include "console/cp866.h"
#include "console/error.h"
#include "console/message_catalog.h"
#include "filesys/file_source.h"
#include "textio/number_store.h"

namespace batch {
namespace {

using console::Localized;
using console::LocalizedFormat;

// Named in the shared core's messages about the file (too large, not a regular file), which are
// Russian in every language.
constexpr filesys::FileFormat kTableFileFormat{"файл таблицы", 1024 * 1024};
constexpr const char* kTooLarge = console::Translatable("too large");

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
    throw UsageError(LocalizedFormat("%s: %s — not a number: %s", where.c_str(),
                                     console::PrintableText(Quoted(cell)).c_str(),
                                     problem->c_str()));
  }
  const double value = NumberOf(cell);
  if (!std::isfinite(value)) {
    throw UsageError(LocalizedFormat("%s: %s — %s", where.c_str(),
                                     console::PrintableText(Quoted(cell)).c_str(),
                                     Localized(kTooLarge)));
  }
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
  return !device_values.empty();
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
      return Localized("expected rest or steady");
    case SettingKind::kEngine:
      if (value == "lumped" || value == "moc") return std::nullopt;
      return Localized("expected lumped or moc");
    case SettingKind::kFriction:
      if (value == "quasi-steady" || value == "unsteady") return std::nullopt;
      return Localized("expected quasi-steady or unsteady");
    case SettingKind::kCavitation:
      if (value == "floor" || value == "dvcm") return std::nullopt;
      return Localized("expected floor or dvcm");
    default:
      break;
  }
  if (auto problem = NumberTextProblem(value)) return problem;
  const double number = NumberOf(value);
  // The model keeps the end time and the step as reals: every number setting is held to their
  // range, and a positive one must stay above zero once rounded to a real (1E-50 is 0 there).
  const std::optional<float> real = textio::StoreReal(number);
  if (!real) return Localized(kTooLarge);
  switch (row.kind) {
    case SettingKind::kNonNegative:
      if (number < 0) return Localized("a negative value");
      break;
    case SettingKind::kPositive:
      if (!(*real > 0)) return Localized("expected more than zero");
      break;
    case SettingKind::kOpening:
      if (number < 0 || number > 1) return Localized("an opening outside 0…1");
      break;
    case SettingKind::kCount:
      if (number != std::floor(number) || number < 1 || number > kMostCount) {
        return LocalizedFormat("expected a whole number from 1 to %d", kMostCount);
      }
      break;
    case SettingKind::kPercent:
      if (!(number > 0) || number > kMostPercent) {
        return LocalizedFormat("expected more than 0 and at most %g %%", kMostPercent);
      }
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
    contents = filesys::ReadRegularFile(path, kTableFileFormat);
  } catch (const console::Error& error) {
    throw UsageError(error.what());
  }
  if (!contents)
    throw UsageError(LocalizedFormat("%s: %s not found", path.c_str(), Localized(what)));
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
    const std::string where = LocalizedFormat("%s, line %d", path.c_str(), row);
    std::vector<std::string_view> cells;
    const std::string_view text(line);
    for (size_t at = first; at < text.size();) {
      const size_t stop = std::min(text.find(' ', at), text.size());
      cells.push_back(text.substr(at, stop - at));
      at = text.find_first_not_of(' ', stop);
      if (at == std::string::npos) break;
    }
    if (cells.size() != 2) {
      throw UsageError(LocalizedFormat("%s: %s — expected two numbers: a time and a value",
                                       where.c_str(),
                                       console::PrintableText(Quoted(line)).c_str()));
    }
    const double time = CellNumber(cells[0], where);
    const double value = CellNumber(cells[1], where);
    if (!table.time.empty() && time <= table.time.back()) {
      throw UsageError(LocalizedFormat("%s: the time %s is not after that of the line before",
                                       where.c_str(),
                                       console::PrintableText(Quoted(cells[0])).c_str()));
    }
    if (value < least || value > most) {
      throw UsageError(LocalizedFormat("%s: the value %s is outside %s…%s", where.c_str(),
                                       console::PrintableText(Quoted(cells[1])).c_str(),
                                       Shown(least).c_str(), Shown(most).c_str()));
    }
    table.time.push_back(time);
    table.value.push_back(value * value_scale);
  }
  if (table.time.empty()) {
    throw UsageError(LocalizedFormat("%s: the table has not a single line", path.c_str()));
  }
  return table;
}

}  // namespace batch
