// The two constant coefficients of every segment, derived once before the run: mu turns the
// net head across a segment into the rate of change of its flow (momentum balance), kws turns a
// flow imbalance at its outlet into a pressure change per evaluation (mass balance). The
// console program shows one line per segment as it is derived.
#pragma once

#include "console/screen.h"
#include "model/model.h"

namespace driver {

// Told of each segment's coefficients as they are derived; a quiet run has none.
class CoefficientObserver {
 public:
  virtual ~CoefficientObserver() = default;
  // mu and kws of `segment` are in the tables.
  virtual void SegmentDerived(const pipesurge::Model& model, int segment) = 0;
  // After the last segment.
  virtual void AllDerived() = 0;
};

// The length of a segment: its pieces' lengths added in order, rounded to float after each
// addition. The loader refuses a segment whose length is zero: both coefficients divide by it.
float TotalLength(const pipesurge::Model& model, int segment);

// Fills mu and kws of segments 1..SegmentCount in order. Leaves FlowArea at the last segment's
// flow area.
void DeriveSegmentCoefficients(pipesurge::Model& model, CoefficientObserver* observer = nullptr);

// The line of one segment at the cursor: " mu=", mu, "kws=", kws in free form, a line end.
void ShowSegmentCoefficients(console::Screen& screen, const pipesurge::Model& model, int segment);

}  // namespace driver
