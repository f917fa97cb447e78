// The two constant coefficients of every segment, derived once before the run: mu turns the
// net head across a segment into the rate of change of its flow (momentum balance), kws turns a
// flow imbalance at its outlet into a pressure change per evaluation (mass balance).
#pragma once

#include "console/console.h"
#include "model/model.h"

namespace driver {

// The length of a segment: its pieces' lengths added in order, rounded to float after each
// addition. The loader refuses a segment whose length is zero: both coefficients divide by it.
float TotalLength(const pipesurge::Model& model, int segment);

// Fills mu and kws of segments 1..SegmentCount, one " mu=" / "kws=" line each with a pause of
// 0.01 s, then pauses 2 s. Leaves FlowArea at the last segment's flow area.
void DeriveSegmentCoefficients(pipesurge::Model& model, console::Console& console);

}  // namespace driver
