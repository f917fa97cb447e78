// The pipeline table read back: every cell checked as the loader checks its field.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/model.h"
#include "tools/pipeline.h"

namespace tools {

// A table as PipelineToCsv writes it, or as a spreadsheet saves it (separator "," or ";", the
// latter with decimal commas allowed; a byte order mark; CR LF; blank rows). Every cell is
// checked by the loader's rules, and more strictly where a spreadsheet hides mistakes: a cell
// that is empty, holds text that is no number, or fills a piece beyond the piece count is
// refused; so is a title of more than one line, or one that no segment file can hold. The
// message names the file, the row and column as a spreadsheet shows them, and the cell.
Pipeline PipelineFromCsv(std::string_view text, const std::string& file_name);

// A row of a table of any length, as its reader hands it on: its segment tables are in the
// model the reader was given, and the cells of the optional columns are read on request.
class PipelineTableRow {
 public:
  virtual ~PipelineTableRow() = default;
  virtual int number() const = 0;     // the segment number, from 1
  virtual int sheet_row() const = 0;  // the row as a spreadsheet counts it, the header's 1
  // The title's cell as UTF-8, its one apostrophe of a text mark stripped.
  virtual std::string_view title() const = 0;
  // The number in the k-th optional column asked for (as ReadPipelineTable's `optional` lists
  // them); nothing when the header has no such column or the cell is empty. A cell that is no
  // number is refused as any cell of the table.
  virtual std::optional<double> Optional(size_t k) const = 0;
  // Refuses the k-th optional column's cell, naming the file, row, column and cell.
  [[noreturn]] virtual void RefuseOptional(size_t k, const std::string& problem) const = 0;
  // The k-th optional column's cell as text, blanks at either end trimmed; empty when the header
  // has no such column.
  virtual std::string_view OptionalText(size_t k) const = 0;
  // Refuses the cell of one of the segments' columns (CsvColumn), naming the file, row, column
  // and cell.
  [[noreturn]] virtual void RefuseColumn(int column, const std::string& problem) const = 0;
};

// What a table may hold besides the segments' columns: these columns after them, each once in
// any order, and at most `most_rows` rows (1 at least). A header without one of them is refused
// where `required` is set.
struct PipelineTableShape {
  std::span<const std::string_view> optional;
  int most_rows = 1;
  bool required = false;
};

// Reads a table as PipelineFromCsv does, with the same checks of every cell, row by row into
// segment `slot` of `tables` (1 … 301), handing each on to `take` before the next is read, so
// that the model holds one row of a table of any length. Returns whether the header holds any of
// the optional columns.
bool ReadPipelineTable(std::string_view text, const std::string& file_name,
                       const PipelineTableShape& shape, pipesurge::Model& tables, int slot,
                       const std::function<void(const PipelineTableRow&)>& take);

}  // namespace tools
