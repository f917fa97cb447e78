// The envelope of a run as its figures, its tables and its record read it, whichever engine ran:
// a row of extremes per node along the line with where the node lies, the three places the
// sampled series are taken at, and the state in front of the valve as it closes. The lumped
// engine's nodes are its segments' outlets; the characteristics engine's are its grid sections.
#pragma once

#include <vector>

#include "model/model.h"
#include "study/envelope.h"

namespace study {

struct LineEnvelope {
  // Node i (from 1) at element i − 1 of each.
  std::vector<NodeExtremes> nodes;
  std::vector<double> chainages;  // m from the inlet
  std::vector<float> elevations;  // m
  double specific_weight = 0;     // N/m³, ρ·g: pressure per metre of head
  // The nodes (from 1) of the three sampled places: the first segment's outlet, the middle
  // segment's outlet and the valve's inlet.
  int first_point = 1, middle_point = 1, valve_point = 1;
  BeforeClosing before_closing;
  float last_step_end = 0;  // s

  int node_count() const { return static_cast<int>(nodes.size()); }
  const NodeExtremes& node(int i) const { return nodes[static_cast<size_t>(i) - 1]; }
  // m: z + p / (ρ·g).
  double Head(int i, double pressure) const;
};

// The lumped engine's envelope over segments 1 … node_count: node i the outlet of segment i,
// the middle point that of segment round(n/2), the valve's inlet node n − 1.
LineEnvelope LumpedLineEnvelope(const pipesurge::Model& model, const Envelope& envelope);

}  // namespace study
