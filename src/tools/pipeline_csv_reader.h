// The pipeline table read back: every cell checked as the loader checks its field.
#pragma once

#include <string>
#include <string_view>

#include "tools/pipeline.h"

namespace tools {

// A table as PipelineToCsv writes it, or as a spreadsheet saves it (separator "," or ";", the
// latter with decimal commas allowed; a byte order mark; CR LF; blank rows). Every cell is
// checked by the loader's rules, and more strictly where a spreadsheet hides mistakes: a cell
// that is empty, holds text that is no number, or fills a piece beyond the piece count is
// refused; so is a title of more than one line, or one that no segment file can hold. The
// message names the file, the row and column as a spreadsheet shows them, and the cell.
Pipeline PipelineFromCsv(std::string_view text, const std::string& file_name);

}  // namespace tools
