// Comma-separated tables as spreadsheets write them, read and written by the segment table tool
// and the study tables alike: cells in double quotes when they hold the separator, a quote or a
// line break (a quote inside doubled), LF or CR LF line ends, an optional UTF-8 byte order mark
// at the start; numbers at full single precision in the shortest text that reads back to the
// same float.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace textio {

struct CsvRecord {
  int row = 0;   // counted from 1 as a spreadsheet counts rows (a quoted line break stays in a row)
  int line = 0;  // the line of the file the record starts on, counted from 1
  std::vector<std::string> cells;
};

// Every record of the text, blank lines included (as one empty cell). A quote that is never
// closed, text after a closing quote, or line ends of a lone CR throw console::Error naming the
// file and row.
std::vector<CsvRecord> ReadCsv(std::string_view text, char separator, const std::string& file_name);

// The separator of a table a spreadsheet saved: a semicolon where its header row holds one and
// no comma (a spreadsheet set to decimal commas saves so), else a comma.
char SpreadsheetSeparator(std::string_view text);

// A number's cell as the number syntax reads it: a table separated by semicolons writes its
// decimal point as a comma.
std::string SpreadsheetDecimal(std::string_view cell, char separator);

// The cell as written into a table: quoted when it holds the separator, a quote, a line break
// or blanks at either end, which a spreadsheet would otherwise split or trim.
std::string CsvCell(std::string_view text, char separator = ',');

// A spreadsheet's name of a column counted from 0: A … Z, AA, AB …
std::string ColumnLetter(int column);

// True for a record whose cells are all empty: a blank line, or a row of separators only.
bool IsBlank(const CsvRecord& record);

// A value of the model as it is stored.
std::string CsvFloat(float value);

// A value converted to the tables' units (Pa / 1000, m³/s · 1000) in double from the stored
// float, then written at single precision; beyond the float range, at double precision.
std::string CsvConverted(double value);

}  // namespace textio
