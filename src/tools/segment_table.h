// The pipeline as one table: the segment files read through the program's own loader, written
// out as a CSV of one row per segment, and back: a CSV checked value by value as the loader
// checks a segment file, then written as segment files in the customary layout (one group of
// fields per line, CP866, CR LF).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"

namespace tools {

inline constexpr int kSegments = 100;  // the program loads trub1.bas … trub100.bas

struct Pipeline {
  Pipeline();
  // The segment tables of segments 1..kSegments, as the loader stores them.
  std::unique_ptr<pipesurge::Model> model;
  // Shown by the program, kept nowhere in its tables. Titles are CP866 bytes. Element 0 unused.
  std::array<std::string, kSegments + 1> titles;
  std::array<int16_t, kSegments + 1> title_numbers{};
};

// trub1.bas … trub100.bas of the folder through the loader: its refusals, its messages (file
// with its folder, field, value as read).
Pipeline ReadSegmentFolder(const std::string& folder);

// The same from file texts held in memory, by file name ("trub1.bas" …).
Pipeline LoadSegmentTexts(const std::map<std::string, std::string>& files);

// The columns of the pipeline table, in file order: the fitting count before the piece count,
// the pieces before the fittings.
const std::vector<std::string>& CsvColumns();

// UTF-8, LF line ends, a header row, a row per segment; the cells of pieces and fittings beyond
// the counts are empty.
std::string PipelineToCsv(const Pipeline& pipeline);

// A table as PipelineToCsv writes it, or as a spreadsheet saves it (separator "," or ";", the
// latter with decimal commas allowed; a byte order mark; CR LF; blank rows). Every cell is
// checked as the loader checks its field, and more strictly where a spreadsheet hides mistakes:
// a cell that is empty, holds text that is no number, or fills a piece beyond the piece count is
// refused. The message names the file, the row and column as a spreadsheet shows them, and the
// cell.
Pipeline PipelineFromCsv(std::string_view text, const std::string& file_name);

// The file of one segment in the customary layout. A title that no segment file can hold (it
// needs quotes and contains one) throws console::Error.
std::string SegmentFileText(const Pipeline& pipeline, int segment);

// Writes every segment file into the folder, creating the folder if it is missing. Each text is
// loaded back first and must give the pipeline's tables; the 100 files then replace the old ones
// as one commit (console/file_commit.h): all new or all old. The process must hold the folder's
// FolderLock.
void WriteSegmentFolder(const Pipeline& pipeline, const std::string& folder);

// Value for value: every segment table, title and title number.
bool SamePipeline(const Pipeline& a, const Pipeline& b);

}  // namespace tools
