// The line of --pipeline FILE.csv: a pipeline table in the form pipesurge-segments writes, of
// 1 … 100 000 rows, with the optional columns of a wall (wall_m, pipe_modulus_GPa, support)
// after the segments' columns.
#pragma once

#include <optional>
#include <string>

#include "batch/study_line.h"

namespace batch {

inline constexpr int kMostPipelineRows = 100000;

struct PipelineTable {
  std::string path;
  StudyLine line;
  // The text of a table that stands for the segment files: exactly their 100 rows and no wall
  // columns. The lumped engine runs it as it would run those files; nothing otherwise.
  std::optional<std::string> segment_files_text;
};

// Every cell checked as the segment files' fields are (the same rules, driver/segment_checks),
// and the wall's: a thickness and a modulus above 0 given together, the support factor above 0
// and at most 1 beside them. Throws UsageError naming the file, row, column and cell.
PipelineTable ReadPipelineTableFile(const std::string& path);

// Why the lumped engine cannot run the table, or nothing.
std::optional<std::string> LumpedEngineRefusal(const PipelineTable& table);

}  // namespace batch
