// The upper part of the run screen, rows 1 to 12: the time at the end of the step just made,
// the flows of segments 1 to 100 in l/s, and the flow and velocity at the pipeline end.
#pragma once

#include <cstdint>

#include "console/screen.h"
#include "model/model.h"

namespace solver {

// The grid always holds segments 1 to 100; row 12 shows segment `segment_count`.
void ProgressScreen(const pipesurge::Model& model, float step_end_time, int16_t segment_count,
                    console::Screen& screen);

}  // namespace solver
