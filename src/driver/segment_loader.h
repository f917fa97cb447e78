// Segment files: trub1.bas .. trubN.bas read field by field into the model tables. The console
// program echoes one line per file as it is read.
#pragma once

#include <cstdint>
#include <string>

#include "console/screen.h"
#include "filesys/file_source.h"
#include "model/model.h"

namespace driver {

// Told of each segment file as it is read; a quiet run has none.
class LoadObserver {
 public:
  virtual ~LoadObserver() = default;
  // As soon as the title and title number of a segment's file are read, before the rest of it.
  virtual void TitleRead(int segment, const std::string& title, int16_t title_number) = 0;
  // Once the whole file is in the tables.
  virtual void SegmentLoaded(int segment) = 0;
};

// "trub" + N + ".bas", N in decimal without leading zeros.
std::string SegmentFileName(int segment);

// A segment file is a few hundred bytes.
inline constexpr filesys::FileFormat kSegmentFileFormat{"файл отрезка", 64 * 1024};

// Loads segments 1..model.XRMAX in order. A file that is missing, ends early or holds a value
// that the run cannot use (see ReadSegmentTables) throws console::Error naming the file and
// field.
void LoadSegments(pipesurge::Model& model, filesys::FileSource& files,
                  LoadObserver* observer = nullptr);

// The echo line of one file at the cursor: the title, then from the next print zone the title
// number in free form.
void EchoSegmentTitle(console::Screen& screen, const std::string& title, int16_t title_number);

}  // namespace driver
