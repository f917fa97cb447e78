// The upper part of the run screen, rows 1 to 12: the time at the end of the step just made,
// the flows of segments 1 to 100 in l/s, and the flow and velocity at the pipeline end.
#pragma once

#include <array>
#include <cstdint>

#include "console/screen.h"
#include "model/model.h"
#include "solver/grid_row.h"

namespace solver {

// What the progress rows show, as the model holds it after a step.
struct ProgressValues {
  float step_end_time;                   // s
  std::array<float, kGridValues> flows;  // SegmentFlow(1..100), m³/s
  float end_flow;                        // SegmentFlow(segment_count), m³/s
  float flow_area;                       // m²

  // The grid always holds segments 1 to 100; the end is segment `segment_count`.
  static ProgressValues Of(const pipesurge::Model& model, float step_end_time,
                           int16_t segment_count);
};

void ProgressScreen(const ProgressValues& values, console::Screen& screen);
inline void ProgressScreen(const pipesurge::Model& model, float step_end_time,
                           int16_t segment_count, console::Screen& screen) {
  ProgressScreen(ProgressValues::Of(model, step_end_time, segment_count), screen);
}

}  // namespace solver
