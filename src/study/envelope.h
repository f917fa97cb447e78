// The envelope of a run: at every node the highest and lowest pressure and when each was first
// reached, in every segment the highest and lowest flow, and the state in front of the valve as
// the valve closes. This is what a surge study looks for beyond the final state and the three
// sampled points: the sampled series see one step in a hundred and may miss a peak that lasts a
// few steps.
#pragma once

#include "model/model.h"
#include "solver/integrate_transient.h"

namespace study {

struct NodeExtremes {
  float p_max = 0, t_p_max = 0;  // Pa, s: OutletPressure of the segment, node i
  float p_min = 0, t_p_min = 0;
  float t_p_min_last = 0;      // s: the last step that was at p_min (a floor is held for a while)
  float q_max = 0, q_min = 0;  // m³/s: SegmentFlow of the segment
};

// The valve's segment at the end of the last step before the valve closed: the first stage that
// the shut valve acts on is in the step after it.
struct BeforeClosing {
  bool seen = false;         // false when the valve was shut from the first step on
  float time = 0;            // s, the end of that step
  float flow = 0;            // m³/s, SegmentFlow of the last segment
  float inlet_pressure = 0;  // Pa, the valve's inlet: the outlet of the segment before the last
};

// When the valve begins the closing that the figures measure, s: the closing time of the
// instant closure and of a stroke; of a valve table (which runs from time 0, whatever the closing
// time), the row from which its openings fall without a pause to its shut, or to its last row
// when it never shuts.
double ClosureStart(const pipesurge::Model& model);
// When the valve is shut, by the law the run follows: the end of its stroke, the first row of
// its table from which every opening is 0, the closing time of the instant closure; infinity
// when it never shuts.
double ShutTime(const pipesurge::Model& model);

// Follows a run after every step, with the values the solver left; the first step sets all
// extremes, later steps move them only when they are exceeded, so a time is the first one at
// which its extreme was reached (t_p_min_last the last one).
class Envelope final : public solver::RunObserver {
 public:
  void AfterStep(const pipesurge::Model& model, float step_end_time) override;

  int node_count() const { return node_count_; }  // 0 before the first step
  NodeExtremes node(int i) const {
    return {p_max_[i], t_p_max_[i], p_min_[i], t_p_min_[i], t_p_min_last_[i], q_max_[i], q_min_[i]};
  }
  const BeforeClosing& before_closing() const { return before_closing_; }
  float last_step_end() const { return last_step_end_; }

 private:
  int node_count_ = 0;
  float last_step_end_ = 0;
  double closure_start_ = 0;  // ClosureStart of the run, taken at its first step
  BeforeClosing before_closing_;
  // A column for each field of NodeExtremes, so that a step updates several nodes at a time.
  pipesurge::SegmentTable<float> p_max_{}, t_p_max_{}, p_min_{}, t_p_min_{}, t_p_min_last_{},
      q_max_{}, q_min_{};
};

}  // namespace study
