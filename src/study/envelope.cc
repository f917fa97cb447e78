// The envelope of a run.
#include "study/envelope.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace study {

double ClosureStart(const pipesurge::Model& m) {
  if (!m.Valve || m.Valve->table.time.empty()) return m.ValveClosingTime;
  const pipesurge::TimeTable& table = m.Valve->table;
  size_t k = table.time.size() - 1;
  while (k > 0 && table.time[k] > m.Valve->shut_time) --k;
  while (k > 0 && table.value[k - 1] > table.value[k]) --k;
  return table.time[k];
}

double ShutTime(const pipesurge::Model& m) {
  return m.Valve ? m.Valve->shut_time : m.ValveClosingTime;
}

void Envelope::AfterStep(const pipesurge::Model& m, float t) {
  const int n = m.SegmentCount;
  last_step_end_ = t;
  if (node_count_ == 0) closure_start_ = ClosureStart(m);
  // The valve first acts on a stage at its closure start, so a step that ends before it has run
  // with the valve open throughout.
  if (t < closure_start_) {
    before_closing_ = {true, t, m.SegmentFlow[n], m.OutletPressure[std::max(n - 1, 1)]};
  }
  if (node_count_ == 0) {
    node_count_ = n;
    for (int i = 1; i <= n; ++i) {
      p_max_[i] = p_min_[i] = m.OutletPressure[i];
      t_p_max_[i] = t_p_min_[i] = t_p_min_last_[i] = t;
      q_max_[i] = q_min_[i] = m.SegmentFlow[i];
    }
    return;
  }
  // Selections of bits rather than branches, so that the compiler can take several nodes at a
  // time.
  auto pick = [](bool which, float yes, float no) {
    const uint32_t mask = 0u - static_cast<uint32_t>(which);
    return std::bit_cast<float>((std::bit_cast<uint32_t>(yes) & mask) |
                                (std::bit_cast<uint32_t>(no) & ~mask));
  };
  for (int i = 1; i <= n; ++i) {
    const float p = m.OutletPressure[i];
    const bool higher = p > p_max_[i];
    p_max_[i] = pick(higher, p, p_max_[i]);
    t_p_max_[i] = pick(higher, t, t_p_max_[i]);
    const bool lower = p < p_min_[i];
    t_p_min_last_[i] = pick(p <= p_min_[i], t, t_p_min_last_[i]);
    t_p_min_[i] = pick(lower, t, t_p_min_[i]);
    p_min_[i] = pick(lower, p, p_min_[i]);
    const float q = m.SegmentFlow[i];
    q_max_[i] = pick(q > q_max_[i], q, q_max_[i]);
    q_min_[i] = pick(q < q_min_[i], q, q_min_[i]);
  }
}

}  // namespace study
