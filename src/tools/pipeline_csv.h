// The pipeline table's schema: its columns, where each value of a segment stands, how a title
// stands in its cell; and the pipeline written as such a table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/segment_checks.h"
#include "tools/pipeline.h"

namespace tools {

inline constexpr int kSegmentColumn = 0;
inline constexpr int kTitleColumn = 1;
inline constexpr int kCsvColumnCount = 35;

// The column names, in file order: the fitting count before the piece count, the pieces before
// the fittings.
const std::vector<std::string>& CsvColumns();

// The column of a value of the segment file, counted from 0.
int CsvColumn(const driver::SegmentField& field);

// A spreadsheet takes a cell that begins with = + - @ (or a tab or CR) as a formula. Such a
// title is written behind an apostrophe, which makes it text; so is a title that begins with
// an apostrophe itself, so that reading strips exactly the one apostrophe writing added: an
// apostrophe followed by one of these characters or by another apostrophe.
std::string TitleCell(std::string_view title_utf8);
std::string_view TitleFromCell(std::string_view cell);

// UTF-8, LF line ends, a header row, a row per segment; the cells of pieces and fittings beyond
// the counts are empty.
std::string PipelineToCsv(const Pipeline& pipeline);

}  // namespace tools
