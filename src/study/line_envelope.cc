// The envelope of a run, whichever engine ran.
#include "study/line_envelope.h"

#include <algorithm>
#include <cmath>

#include "study/run_figures.h"

namespace study {

double LineEnvelope::Head(int i, double pressure) const {
  return elevations[static_cast<size_t>(i) - 1] + pressure / specific_weight;
}

LineEnvelope LumpedLineEnvelope(const pipesurge::Model& m, const Envelope& envelope) {
  const int n = envelope.node_count();
  const std::vector<double> chainages = NodeChainages(m);
  LineEnvelope line;
  line.nodes.reserve(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) {
    line.nodes.push_back(envelope.node(i));
    line.chainages.push_back(chainages[i]);
    line.elevations.push_back(m.OutletElevation[i]);
  }
  line.specific_weight = double{m.Density} * m.Gravity;
  line.middle_point = std::max(static_cast<int>(std::nearbyint(n / 2.0)), 1);
  line.valve_point = std::max(n - 1, 1);
  line.before_closing = envelope.before_closing();
  line.last_step_end = envelope.last_step_end();
  return line;
}

}  // namespace study
