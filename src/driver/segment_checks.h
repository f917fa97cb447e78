// The values of a segment after its title, read and checked in file order, wherever they come
// from: the fields of a segment file, or the cells of a row of the pipeline table. Every rule of
// what a segment may hold, and its message, is here once.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "model/extended.h"
#include "model/model.h"

namespace driver {

enum class SegmentValue : uint8_t {
  kTitleNumber,
  kFittingCount,
  kPieceCount,
  kReferencePiece,
  kPieceLength,  // the three of a piece
  kPieceDiameter,
  kPieceRoughness,
  kFittingLossCoefficient,  // the two of a fitting
  kFittingDiameter,
  kInletElevation,
  kOutletElevation,
  kInletPressure,
  kOutletPressure,
};

struct SegmentField {
  SegmentValue value;
  int part = 0;  // the piece or fitting, counted from 1; 0 for the other values

  // The title number and the counts: stored as 16-bit integers.
  bool IsInteger() const { return value <= SegmentValue::kReferencePiece; }
  friend bool operator==(const SegmentField&, const SegmentField&) = default;
};

// As messages name the field: "длина участка 2".
std::string FieldName(const SegmentField& field);

// Where the values come from.
class SegmentValueSource {
 public:
  virtual ~SegmentValueSource() = default;
  // The value of the next field, which is `field`.
  virtual pipesurge::Ext Read(const SegmentField& field) = 0;
  // The message that refuses the fields: where they stand, what they are, the problem and what
  // they hold. Every field has been read.
  virtual std::string Refusal(std::span<const SegmentField> fields,
                              const std::string& problem) const = 0;
};

// The title number: any 16-bit integer.
int16_t ReadTitleNumber(SegmentValueSource& source);

// The tables of segment n, from the fitting count to the outlet pressure. Refused: a count
// outside its range (fittings 0..5, pieces 1..5, the reference piece 1..piece count), a value
// beyond the float range, a negative piece length, a zero or negative diameter of a piece or
// fitting, a zero or negative roughness, pieces whose lengths add up to zero. Each count is
// checked as soon as it is read, so that no table is written beyond its room.
void ReadSegmentTables(pipesurge::Model& m, int n, SegmentValueSource& source);

}  // namespace driver
