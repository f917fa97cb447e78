// The pipeline as the tools hold it: the segment tables as the loader stores them, with the
// titles the program shows; read from segment files through the program's own loader.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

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

// Value for value: every segment table, title and title number.
bool SamePipeline(const Pipeline& a, const Pipeline& b);

}  // namespace tools
