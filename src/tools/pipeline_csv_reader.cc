// Reading the pipeline table.
#include "tools/pipeline_csv_reader.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "console/cp866.h"
#include "console/error.h"
#include "console/message_catalog.h"
#include "console/utf8.h"
#include "driver/segment_checks.h"
#include "textio/csv.h"
#include "textio/number_syntax.h"
#include "tools/pipeline_csv.h"
#include "tools/segment_writer.h"

namespace tools {
namespace {

using console::Localized;
using console::LocalizedFormat;
using driver::SegmentField;
using driver::SegmentValue;
using pipesurge::Ext;
using pipesurge::kMaxPartsPerSegment;
using pipesurge::Model;
using textio::CsvRecord;

// The CP866 byte that a character of a table stands for: the byte whose glyph it is (the
// console's picture glyphs stand for the control bytes, as the program shows them), or a
// control character itself.
std::optional<uint8_t> Cp866Byte(char32_t code_point) {
  if (const std::optional<uint8_t> byte = console::Cp866FromCodePoint(code_point)) return byte;
  if (code_point > 0 && code_point < 0x20) return static_cast<uint8_t>(code_point);
  if (code_point == 0x7F) return 0x7F;
  static const std::map<char32_t, uint8_t> control_glyphs = [] {
    std::map<char32_t, uint8_t> glyphs;
    auto add = [&glyphs](uint8_t b) {
      glyphs[*console::FirstUtf8Character(console::Cp866Glyph(b)).code_point] = b;
    };
    for (int b = 1; b < 0x20; ++b) add(static_cast<uint8_t>(b));
    add(0x7F);
    return glyphs;
  }();
  const auto found = control_glyphs.find(code_point);
  if (found != control_glyphs.end()) return found->second;
  return std::nullopt;
}

constexpr const char* kNotANumber = console::Translatable("not a number");

// A row of the table with the file, row and column in every message.
class Row final : public driver::SegmentValueSource {
 public:
  Row(const CsvRecord& record, const std::string& file_name, char separator)
      : record_(record), file_name_(file_name), separator_(separator) {}

  std::string_view Text(int column) const {
    return static_cast<size_t>(column) < record_.cells.size()
               ? std::string_view(record_.cells[column])
               : std::string_view{};
  }

  [[noreturn]] void Fail(int column, const std::string& problem) const {
    FailColumns(std::span<const int>(&column, 1), problem);
  }

  [[noreturn]] void FailColumns(std::span<const int> columns, const std::string& problem) const {
    throw console::Error(ColumnsRefusal(columns, problem));
  }

  // An optional column of the header, which is named as the header names it.
  [[noreturn]] void FailNamed(int column, std::string_view name, const std::string& problem) const {
    throw console::Error(ColumnsRefusal(std::span<const int>(&column, 1), problem, name));
  }

  std::string ColumnsRefusal(std::span<const int> columns, const std::string& problem,
                             std::string_view name = {}) const {
    std::string letters, names, texts;
    auto append = [](std::string& list, std::string_view item) {
      if (!list.empty()) list += ", ";
      list += item;
    };
    for (const int column : columns) {
      append(letters, textio::ColumnLetter(column));
      if (!name.empty()) {
        append(names, name);
      } else if (column < kCsvColumnCount) {
        append(names, CsvColumns()[column]);
      }
      if (!Text(column).empty()) append(texts, "«" + std::string(Text(column)) + "»");
    }
    const std::string where = columns.size() == 1
                                  ? LocalizedFormat("%s: row %d, column %s", file_name_.c_str(),
                                                    record_.row, letters.c_str())
                                  : LocalizedFormat("%s: row %d, columns %s", file_name_.c_str(),
                                                    record_.row, letters.c_str());
    std::string message = where;
    if (!names.empty()) message += " (" + names + ")";
    message += ": " + problem;
    if (!texts.empty())
      message += LocalizedFormat(", read %s", console::PrintableText(texts).c_str());
    return message;
  }

  Ext Read(const SegmentField& field) override {
    const int column = CsvColumn(field);
    const Ext value = Number(column);
    if (field.IsInteger() && value != std::nearbyint(value))
      Fail(column, Localized("expected a whole number"));
    return value;
  }

  std::string Refusal(std::span<const SegmentField> fields,
                      const std::string& problem) const override {
    std::vector<int> columns;
    for (const SegmentField& field : fields) columns.push_back(CsvColumn(field));
    return ColumnsRefusal(columns, problem);
  }

  // The whole cell is one decimal number of the program's syntax.
  Ext Number(int column) const {
    std::string_view cell = Text(column);
    while (!cell.empty() && cell.front() == ' ') cell.remove_prefix(1);
    while (!cell.empty() && cell.back() == ' ') cell.remove_suffix(1);
    if (cell.empty()) Fail(column, Localized("the cell is empty, a number is needed"));
    const std::string text = textio::SpreadsheetDecimal(cell, separator_);
    const textio::WholeNumber number = textio::ReadWholeNumber(text);
    switch (number.fault) {
      case textio::NumberFault::kNone:
        return number.value;
      case textio::NumberFault::kNotANumber:
      case textio::NumberFault::kExponentWithoutDigits:
        if (text.find(',') != std::string::npos) {
          Fail(
              column,
              Localized("not a number: a decimal comma (numbers are written with a point: 0.207)"));
        }
        Fail(column, Localized(kNotANumber));
      case textio::NumberFault::kTooManyDigits:
        Fail(column,
             LocalizedFormat("more than %d digits: the program reads 0", textio::kMaxNumberDigits));
      case textio::NumberFault::kOutOfRange:
        Fail(column, Localized("the exponent is out of range: the program reads 0"));
    }
    Fail(column, Localized(kNotANumber));
  }

  void ExpectEmpty(int column, const std::string& why) const {
    if (!Text(column).empty()) Fail(column, why);
  }

  // The title as CP866 bytes.
  std::string Title(int column) const {
    const std::string_view utf8 = TitleFromCell(Text(column));
    if (utf8.find_first_of("\r\n") != std::string_view::npos) {
      Fail(column,
           Localized("a title of several lines: a segment file holds its title on one line"));
    }
    std::string bytes;
    for (size_t i = 0; i < utf8.size();) {
      const console::Utf8Character character = console::FirstUtf8Character(utf8.substr(i));
      if (!character.code_point) Fail(column, Localized("the text is not UTF-8"));
      const std::optional<uint8_t> byte = Cp866Byte(*character.code_point);
      if (!byte) {
        Fail(column, LocalizedFormat("the character «%s» (position %zu) cannot be written in code "
                                     "page 866",
                                     console::PrintableText(utf8.substr(i, character.size)).c_str(),
                                     bytes.size() + 1));
      }
      bytes += static_cast<char>(*byte);
      i += character.size;
    }
    if (const std::optional<std::string> problem = SegmentTitleProblem(bytes)) {
      Fail(column, *problem);
    }
    return bytes;
  }

  size_t size() const { return record_.cells.size(); }
  int sheet_row() const { return record_.row; }

 private:
  const CsvRecord& record_;
  const std::string& file_name_;
  char separator_;
};

// The cells right of the columns the header names are empty.
void ExpectNoMoreColumns(const Row& row, size_t first_free) {
  for (size_t column = first_free; column < row.size(); ++column) {
    row.ExpectEmpty(
        static_cast<int>(column),
        LocalizedFormat("an extra column: the table has %d columns", static_cast<int>(first_free)));
  }
}

// The title, its number and the segment's tables into segment `slot`; every cell left of
// `first_free` that the counts leave out is empty.
void ReadRow(Row& row, Model& m, int slot, size_t first_free, std::string& title,
             int16_t& title_number) {
  using enum SegmentValue;
  title = row.Title(kTitleColumn);
  title_number = driver::ReadTitleNumber(row);
  driver::ReadSegmentTables(m, slot, row);
  for (int k = m.PieceCount[slot] + 1; k <= kMaxPartsPerSegment; ++k) {
    for (SegmentValue value : {kPieceLength, kPieceDiameter, kPieceRoughness}) {
      row.ExpectEmpty(CsvColumn({value, k}),
                      LocalizedFormat("piece %d is filled in, but the piece count is %d", k,
                                      static_cast<int>(m.PieceCount[slot])));
    }
  }
  for (int j = m.FittingCount[slot] + 1; j <= kMaxPartsPerSegment; ++j) {
    for (SegmentValue value : {kFittingLossCoefficient, kFittingDiameter}) {
      row.ExpectEmpty(CsvColumn({value, j}),
                      LocalizedFormat("fitting %d is filled in, but the fitting count is %d", j,
                                      static_cast<int>(m.FittingCount[slot])));
    }
  }
  ExpectNoMoreColumns(row, first_free);
}

// The segments' columns in their order, then each optional column at most once; returns the
// column of each optional one asked for, -1 where the header has none.
std::vector<int> CheckHeader(const Row& header, std::span<const std::string_view> optional,
                             bool required) {
  const std::vector<std::string>& columns = CsvColumns();
  for (int column = 0; column < kCsvColumnCount; ++column) {
    if (header.Text(column) != columns[column]) {
      header.Fail(column,
                  LocalizedFormat("expected the column header «%s»", columns[column].c_str()));
    }
  }
  std::vector<int> found(optional.size(), -1);
  size_t column = kCsvColumnCount;
  for (; column < header.size() && !header.Text(static_cast<int>(column)).empty(); ++column) {
    const std::string_view name = header.Text(static_cast<int>(column));
    size_t k = 0;
    while (k < optional.size() && optional[k] != name) ++k;
    if (k == optional.size()) {
      if (optional.empty()) break;
      std::string names;
      for (const std::string_view known : optional) {
        if (!names.empty()) names += ", ";
        names += known;
      }
      header.Fail(static_cast<int>(column),
                  LocalizedFormat("an unknown column: after the segments' columns the table may "
                                  "have %s, each once",
                                  names.c_str()));
    }
    if (found[k] >= 0) {
      header.Fail(static_cast<int>(column),
                  LocalizedFormat("the column «%s» a second time", std::string(name).c_str()));
    }
    found[k] = static_cast<int>(column);
  }
  ExpectNoMoreColumns(header, column);
  for (size_t k = 0; required && k < optional.size(); ++k) {
    if (found[k] < 0) {
      header.Fail(static_cast<int>(column),
                  LocalizedFormat("the column «%s» is missing after the segments' columns",
                                  std::string(optional[k]).c_str()));
    }
  }
  return found;
}

// A row with its optional cells, as ReadPipelineTable hands it on.
class TableRow final : public PipelineTableRow {
 public:
  TableRow(const Row& row, int number, const std::vector<int>& optional_columns,
           std::span<const std::string_view> optional_names)
      : row_(row),
        number_(number),
        optional_columns_(optional_columns),
        optional_names_(optional_names) {}
  int number() const override { return number_; }
  int sheet_row() const override { return row_.sheet_row(); }
  std::string_view title() const override { return TitleFromCell(row_.Text(kTitleColumn)); }
  std::optional<double> Optional(size_t k) const override {
    const int column = optional_columns_[k];
    if (column < 0) return std::nullopt;
    std::string_view cell = row_.Text(column);
    if (cell.find_first_not_of(' ') == std::string_view::npos) return std::nullopt;
    return static_cast<double>(row_.Number(column));
  }
  [[noreturn]] void RefuseOptional(size_t k, const std::string& problem) const override {
    row_.FailNamed(optional_columns_[k], optional_names_[k], problem);
  }
  std::string_view OptionalText(size_t k) const override {
    const int column = optional_columns_[k];
    if (column < 0) return {};
    std::string_view cell = row_.Text(column);
    while (!cell.empty() && cell.front() == ' ') cell.remove_prefix(1);
    while (!cell.empty() && cell.back() == ' ') cell.remove_suffix(1);
    return cell;
  }
  [[noreturn]] void RefuseColumn(int column, const std::string& problem) const override {
    row_.Fail(column, problem);
  }

 private:
  const Row& row_;
  int number_;
  const std::vector<int>& optional_columns_;
  std::span<const std::string_view> optional_names_;
};

// The rows of a table in order, each one's tables into segment `slot` (0: the row's number),
// handed on with its title.
using TakeRow = std::function<void(const TableRow&, std::string& title, int16_t title_number)>;

bool ReadRows(std::string_view text, const std::string& file_name, const PipelineTableShape& shape,
              Model& tables, int slot, const TakeRow& take) {
  const char separator = textio::SpreadsheetSeparator(text);
  const std::vector<CsvRecord> records = textio::ReadCsv(text, separator, file_name);
  std::vector<int> optional_columns;
  size_t first_free = kCsvColumnCount;
  int number = 0;
  bool header_seen = false;
  std::string title;
  int16_t title_number = 0;
  for (const CsvRecord& record : records) {
    if (textio::IsBlank(record)) continue;
    Row row(record, file_name, separator);
    if (!header_seen) {
      optional_columns = CheckHeader(row, shape.optional, shape.required);
      for (const int column : optional_columns) {
        first_free = std::max(first_free, static_cast<size_t>(column + 1));
      }
      header_seen = true;
      continue;
    }
    if (++number > shape.most_rows) {
      row.Fail(
          kSegmentColumn,
          shape.most_rows == kSegments
              ? LocalizedFormat("an extra row: the pipeline has %d segments", kSegments)
              : LocalizedFormat("an extra row: a table holds at most %d rows", shape.most_rows));
    }
    if (row.Number(kSegmentColumn) != number) {
      row.Fail(kSegmentColumn,
               shape.most_rows == kSegments
                   ? LocalizedFormat(
                         "expected the segment number %d (the rows follow the segments 1 … %d)",
                         number, kSegments)
                   : LocalizedFormat(
                         "expected the segment number %d (the rows follow the segments 1, 2, 3 …)",
                         number));
    }
    ReadRow(row, tables, slot == 0 ? number : slot, first_free, title, title_number);
    take(TableRow(row, number, optional_columns, shape.optional), title, title_number);
  }
  if (!header_seen) {
    throw console::Error(
        LocalizedFormat("%s: the table is empty, not even a header row", file_name.c_str()));
  }
  return std::any_of(optional_columns.begin(), optional_columns.end(),
                     [](int column) { return column >= 0; });
}

}  // namespace

bool ReadPipelineTable(std::string_view text, const std::string& file_name,
                       const PipelineTableShape& shape, Model& tables, int slot,
                       const std::function<void(const PipelineTableRow&)>& take) {
  return ReadRows(text, file_name, shape, tables, slot,
                  [&](const TableRow& row, std::string&, int16_t) { take(row); });
}

Pipeline PipelineFromCsv(std::string_view text, const std::string& file_name) {
  Pipeline pipeline;
  int segments = 0;
  ReadRows(text, file_name, {{}, kSegments}, *pipeline.model, 0,
           [&](const TableRow& row, std::string& title, int16_t title_number) {
             segments = row.number();
             pipeline.titles[segments] = std::move(title);
             pipeline.title_numbers[segments] = title_number;
           });
  if (segments < kSegments) {
    throw console::Error(
        LocalizedFormat("%s: the table has %d segments, %d are needed (trub1.bas … trub%d.bas)",
                        file_name.c_str(), segments, kSegments, kSegments));
  }
  return pipeline;
}

}  // namespace tools
