// Reading the pipeline table.
#include "tools/pipeline_csv_reader.h"

#include <cmath>
#include <map>
#include <optional>
#include <span>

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

  std::string ColumnsRefusal(std::span<const int> columns, const std::string& problem) const {
    std::string letters, names, texts;
    auto append = [](std::string& list, std::string_view item) {
      if (!list.empty()) list += ", ";
      list += item;
    };
    for (const int column : columns) {
      append(letters, textio::ColumnLetter(column));
      if (column < kCsvColumnCount) append(names, CsvColumns()[column]);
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

 private:
  const CsvRecord& record_;
  const std::string& file_name_;
  char separator_;
};

void ExpectNoMoreColumns(const Row& row) {
  for (size_t column = kCsvColumnCount; column < row.size(); ++column) {
    row.ExpectEmpty(static_cast<int>(column),
                    LocalizedFormat("an extra column: the table has %d columns", kCsvColumnCount));
  }
}

void ReadRow(Row& row, Pipeline& pipeline, int n) {
  using enum SegmentValue;
  Model& m = *pipeline.model;
  if (row.Number(kSegmentColumn) != n) {
    row.Fail(kSegmentColumn,
             LocalizedFormat("expected the segment number %d (the rows follow the segments 1 … %d)",
                             n, kSegments));
  }
  pipeline.titles[n] = row.Title(kTitleColumn);
  pipeline.title_numbers[n] = driver::ReadTitleNumber(row);
  driver::ReadSegmentTables(m, n, row);
  for (int k = m.PieceCount[n] + 1; k <= kMaxPartsPerSegment; ++k) {
    for (SegmentValue value : {kPieceLength, kPieceDiameter, kPieceRoughness}) {
      row.ExpectEmpty(CsvColumn({value, k}),
                      LocalizedFormat("piece %d is filled in, but the piece count is %d", k,
                                      static_cast<int>(m.PieceCount[n])));
    }
  }
  for (int j = m.FittingCount[n] + 1; j <= kMaxPartsPerSegment; ++j) {
    for (SegmentValue value : {kFittingLossCoefficient, kFittingDiameter}) {
      row.ExpectEmpty(CsvColumn({value, j}),
                      LocalizedFormat("fitting %d is filled in, but the fitting count is %d", j,
                                      static_cast<int>(m.FittingCount[n])));
    }
  }
  ExpectNoMoreColumns(row);
}

void CheckHeader(const Row& header) {
  const std::vector<std::string>& columns = CsvColumns();
  for (int column = 0; column < kCsvColumnCount; ++column) {
    if (header.Text(column) != columns[column]) {
      header.Fail(column,
                  LocalizedFormat("expected the column header «%s»", columns[column].c_str()));
    }
  }
  ExpectNoMoreColumns(header);
}

}  // namespace

Pipeline PipelineFromCsv(std::string_view text, const std::string& file_name) {
  const char separator = textio::SpreadsheetSeparator(text);
  const std::vector<CsvRecord> records = textio::ReadCsv(text, separator, file_name);
  Pipeline pipeline;
  int segment = 0;
  bool header_seen = false;
  for (const CsvRecord& record : records) {
    if (textio::IsBlank(record)) continue;
    Row row(record, file_name, separator);
    if (!header_seen) {
      CheckHeader(row);
      header_seen = true;
      continue;
    }
    if (++segment > kSegments) {
      row.Fail(kSegmentColumn,
               LocalizedFormat("an extra row: the pipeline has %d segments", kSegments));
    }
    ReadRow(row, pipeline, segment);
  }
  if (!header_seen) {
    throw console::Error(
        LocalizedFormat("%s: the table is empty, not even a header row", file_name.c_str()));
  }
  if (segment < kSegments) {
    throw console::Error(
        LocalizedFormat("%s: the table has %d segments, %d are needed (trub1.bas … trub%d.bas)",
                        file_name.c_str(), segment, kSegments, kSegments));
  }
  return pipeline;
}

}  // namespace tools
