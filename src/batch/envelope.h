// The envelope of a run: at every node the highest and lowest pressure and when each was first
// reached, in every segment the highest and lowest flow. This is what a surge study looks for
// beyond the final state and the three sampled points: the sampled series see one step in a
// hundred and may miss a peak that lasts a few steps.
#pragma once

#include <string>

#include "model/model.h"
#include "solver/integrate_transient.h"

namespace batch {

struct NodeExtremes {
  float p_max = 0, t_p_max = 0;  // Pa, s: OutletPressure of the segment, node i
  float p_min = 0, t_p_min = 0;
  float q_max = 0, q_min = 0;  // m³/s: SegmentFlow of the segment
};

// Follows a run after every step, with the values the solver left; the first step sets all
// extremes, later steps move them only when they are exceeded, so a time is the first one at
// which its extreme was reached.
class Envelope final : public solver::RunObserver {
 public:
  void AfterStep(const pipesurge::Model& model, float step_end_time) override;

  int node_count() const { return node_count_; }  // 0 before the first step
  const NodeExtremes& node(int i) const { return nodes_[i]; }

 private:
  int node_count_ = 0;
  pipesurge::SegmentTable<NodeExtremes> nodes_{};
};

// ENVELOPE.csv: the header, then one row per node 1..node_count, in kPa, s and l/s.
std::string EnvelopeCsv(const Envelope& envelope);

}  // namespace batch
