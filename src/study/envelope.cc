// The envelope of a run.
#include "study/envelope.h"

#include <algorithm>

namespace study {

void Envelope::AfterStep(const pipesurge::Model& m, float t) {
  const int n = m.SegmentCount;
  last_step_end_ = t;
  // The shut valve first acts on a stage at ValveClosingTime, so a step that ends before it has
  // run with the valve open throughout.
  if (t < m.ValveClosingTime) {
    before_closing_ = {true, t, m.SegmentFlow[n], m.OutletPressure[std::max(n - 1, 1)]};
  }
  if (node_count_ == 0) {
    node_count_ = n;
    for (int i = 1; i <= n; ++i) {
      const float p = m.OutletPressure[i];
      const float q = m.SegmentFlow[i];
      nodes_[i] = {p, t, p, t, t, q, q};
    }
    return;
  }
  for (int i = 1; i <= n; ++i) {
    NodeExtremes& e = nodes_[i];
    const float p = m.OutletPressure[i];
    if (p > e.p_max) {
      e.p_max = p;
      e.t_p_max = t;
    }
    if (p <= e.p_min) {
      if (p < e.p_min) {
        e.p_min = p;
        e.t_p_min = t;
      }
      e.t_p_min_last = t;
    }
    const float q = m.SegmentFlow[i];
    if (q > e.q_max) e.q_max = q;
    if (q < e.q_min) e.q_min = q;
  }
}

}  // namespace study
