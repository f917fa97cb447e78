// The pipeline written as segment files in the customary layout: one group of fields per line,
// CP866, CR LF, the shortest numbers that read back to the same floats.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "tools/pipeline.h"

namespace tools {

// Why a title (CP866 bytes) cannot stand in a segment file, if it cannot.
std::optional<std::string> SegmentTitleProblem(std::string_view title);

// The file of one segment. A title that no segment file can hold throws console::Error.
std::string SegmentFileText(const Pipeline& pipeline, int segment);

// The texts of all segment files by file name, each loaded back first: a text that does not give
// the pipeline's tables is a fault of this tool, and throws console::Error.
std::map<std::string, std::string> SegmentFileTexts(const Pipeline& pipeline);

// Puts the texts into the folder, creating the folder if it is missing; the files replace the old
// ones as one commit (filesys/file_commit.h): all new or all old. The process must hold the
// folder's FolderLock.
void CommitSegmentFiles(const std::string& folder, const std::map<std::string, std::string>& texts);

// SegmentFileTexts, then CommitSegmentFiles.
void WriteSegmentFolder(const Pipeline& pipeline, const std::string& folder);

}  // namespace tools
