// The study's line (the segment files' or a pipeline table's) as the characteristics engine takes
// it: every piece a pipe of its own length, bore, roughness and wall, a segment's fittings local
// losses at the outlet of its last piece, the supply at the inlet of segment 1 and the valve, the
// last fitting of the last segment, discharging to P200 at its outlet.
#pragma once

#include <vector>

#include "batch/options.h"
#include "batch/study_line.h"
#include "moc/network.h"
#include "model/model.h"

namespace batch {

// Where the pipes of the line come from: pipe p (from 0) is piece `piece` of `segment`.
struct PipeOrigin {
  int segment = 0;
  int piece = 0;
};

struct MocLine {
  moc::Network network;
  std::vector<PipeOrigin> origins;
  // The node (from 0) at the outlet of each segment, element 0 the supply's: node 0.
  std::vector<int> segment_outlet_node;
};

// From the line and the seven parameters in SI of a prepared model, with the study's closure law
// and supply history. Throws console::Error when the last segment has no fitting for the valve.
MocLine MakeMocLine(const StudyLine& segments, const pipesurge::Model& model,
                    const Options& options);

}  // namespace batch
