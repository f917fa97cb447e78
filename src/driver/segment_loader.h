// Segment files: trub1.bas .. trubN.bas read field by field into the model tables, one echo
// line per file on the console.
#pragma once

#include <string>

#include "console/console.h"
#include "console/file_source.h"
#include "model/model.h"

namespace driver {

enum class LoadOutcome {
  kLoaded,      // segments 1..XRMAX are in the tables
  kNoFileName,  // XRMAX is above 300: the operator was shown why and the run ends normally
};

// "trub" + N + ".bas", N in decimal without leading zeros.
std::string SegmentFileName(int segment);

// A segment file is a few hundred bytes.
inline constexpr console::FileFormat kSegmentFileFormat{"файл отрезка", 64 * 1024};

// Loads segments 1..model.XRMAX in order. A file that is missing, ends early or holds a value
// that the run cannot use (see ReadSegmentTables) throws console::Error naming the file and
// field.
LoadOutcome LoadSegments(pipesurge::Model& model, console::FileSource& files,
                         console::Console& console);

}  // namespace driver
