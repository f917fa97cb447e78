// The study's line and the model's tables.
#include "batch/study_line.h"

#include <algorithm>
#include <cstdint>

namespace batch {

using pipesurge::kMaxPartsPerSegment;

LineSegment SegmentOfTables(const pipesurge::Model& m, int slot) {
  LineSegment s;
  s.piece_count = m.PieceCount[slot];
  s.fitting_count = m.FittingCount[slot];
  s.reference_piece = m.ReferencePiece[slot];
  for (int k = 1; k <= kMaxPartsPerSegment; ++k) {
    s.pieces[k - 1] = {m.PieceLength[slot][k], m.PieceDiameter[slot][k], m.PieceRoughness[slot][k]};
    s.fittings[k - 1] = {m.FittingLossCoefficient[slot][k], m.FittingDiameter[slot][k]};
  }
  s.inlet_elevation = m.InletElevation[slot];
  s.outlet_elevation = m.OutletElevation[slot];
  s.inlet_pressure = m.InletPressure[slot];
  s.outlet_pressure = m.OutletPressure[slot];
  return s;
}

void StoreSegment(const LineSegment& s, pipesurge::Model& m, int slot) {
  m.PieceCount[slot] = s.piece_count;
  m.FittingCount[slot] = s.fitting_count;
  m.ReferencePiece[slot] = s.reference_piece;
  for (int k = 1; k <= kMaxPartsPerSegment; ++k) {
    m.PieceLength[slot][k] = s.pieces[k - 1].length;
    m.PieceDiameter[slot][k] = s.pieces[k - 1].diameter;
    m.PieceRoughness[slot][k] = s.pieces[k - 1].roughness;
    m.FittingLossCoefficient[slot][k] = s.fittings[k - 1].loss_coefficient;
    m.FittingDiameter[slot][k] = s.fittings[k - 1].diameter;
  }
  m.InletElevation[slot] = s.inlet_elevation;
  m.OutletElevation[slot] = s.outlet_elevation;
  m.InletPressure[slot] = s.inlet_pressure;
  m.OutletPressure[slot] = s.outlet_pressure;
}

StudyLine LineOfSegments(const pipesurge::Model& m) {
  StudyLine line;
  for (int i = 1; i <= m.SegmentCount; ++i) line.segments.push_back(SegmentOfTables(m, i));
  return line;
}

std::vector<int> FinalStateRows(int row_count) {
  constexpr int kMostRows = pipesurge::kSegmentStorage - 1;
  const int kept = std::min(row_count, kMostRows);
  std::vector<int> rows;
  for (int k = 1; k <= kept; ++k) {
    rows.push_back(static_cast<int>((static_cast<int64_t>(k) * row_count + kept - 1) / kept));
  }
  return rows;
}

void StoreFinalStateRows(const StudyLine& line, pipesurge::Model& m) {
  const std::vector<int> rows = FinalStateRows(line.count());
  for (size_t k = 0; k < rows.size(); ++k) {
    StoreSegment(line.segments[static_cast<size_t>(rows[k]) - 1], m, static_cast<int>(k) + 1);
  }
  m.SegmentCount = static_cast<int16_t>(rows.size());
}

}  // namespace batch
