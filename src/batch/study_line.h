// The line of a study as the characteristics engine takes it, whatever it was read from: a row
// per segment of the segment files or of a pipeline table of any length (1 … 100 000 rows), each
// with its pieces, its fittings, its ends' elevations and pressures at rest and, from a table,
// the wall of its pipes. The model holds 301 segments at most; this holds any number, and the
// model keeps of it only the rows whose final state REZULT.BAS lists.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "model/model.h"

namespace batch {

struct LinePiece {
  float length = 0;     // m
  float diameter = 0;   // m
  float roughness = 0;  // m
};

struct LineFitting {
  float loss_coefficient = 0;
  float diameter = 0;  // m
};

// The wall of a row's pipes for Korteweg's wave speed; a thickness of 0 is a rigid pipe.
struct LineWall {
  double thickness = 0;       // m
  double modulus = 0;         // Pa, Young's
  double support_factor = 1;  // c₁
};

// The values as the segment checks stored them, floats as in the model's tables.
struct LineSegment {
  std::array<LinePiece, pipesurge::kMaxPartsPerSegment> pieces{};
  std::array<LineFitting, pipesurge::kMaxPartsPerSegment> fittings{};
  int16_t piece_count = 0;
  int16_t fitting_count = 0;
  int16_t reference_piece = 0;
  float inlet_elevation = 0;   // m
  float outlet_elevation = 0;  // m
  float inlet_pressure = 0;    // Pa, at rest
  float outlet_pressure = 0;   // Pa, at rest
  LineWall wall;
};

struct StudyLine {
  std::vector<LineSegment> segments;  // segment i is segments[i − 1]
  int count() const { return static_cast<int>(segments.size()); }
};

// Segment `slot` of the model's tables, and back.
LineSegment SegmentOfTables(const pipesurge::Model& m, int slot);
void StoreSegment(const LineSegment& segment, pipesurge::Model& m, int slot);

// The model's segments 1 … SegmentCount.
StudyLine LineOfSegments(const pipesurge::Model& m);

// The rows (from 1) whose final state REZULT.BAS lists, in order: every row of a line of at
// most 301; of a longer one 301 spread along it by row number, ⌈k·N/301⌉ for k = 1 … 301, so
// that the first lies within the first 1/301 of the line and the last is the valve's row.
std::vector<int> FinalStateRows(int row_count);

// The model's tables as a run of the line needs them: the final-state rows in segments
// 1 … their count, which is SegmentCount, so that the valve's row (the last) is the last
// segment and the result files list them.
void StoreFinalStateRows(const StudyLine& line, pipesurge::Model& m);

}  // namespace batch
