// The envelope of a run.
#include "batch/envelope.h"

#include "textio/csv.h"

namespace batch {

using textio::CsvConverted;
using textio::CsvFloat;

void Envelope::AfterStep(const pipesurge::Model& m, float t) {
  const int n = m.SegmentCount;
  if (node_count_ == 0) {
    node_count_ = n;
    for (int i = 1; i <= n; ++i) {
      const float p = m.OutletPressure[i];
      const float q = m.SegmentFlow[i];
      nodes_[i] = {p, t, p, t, q, q};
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
    if (p < e.p_min) {
      e.p_min = p;
      e.t_p_min = t;
    }
    const float q = m.SegmentFlow[i];
    if (q > e.q_max) e.q_max = q;
    if (q < e.q_min) e.q_min = q;
  }
}

std::string EnvelopeCsv(const Envelope& envelope) {
  std::string csv = "node,p_max_kPa,t_p_max_s,p_min_kPa,t_p_min_s,q_max_l_s,q_min_l_s\n";
  for (int i = 1; i <= envelope.node_count(); ++i) {
    const NodeExtremes& e = envelope.node(i);
    csv += std::to_string(i);
    for (const std::string& field :
         {CsvConverted(double{e.p_max} / 1000), CsvFloat(e.t_p_max),
          CsvConverted(double{e.p_min} / 1000), CsvFloat(e.t_p_min),
          CsvConverted(double{e.q_max} * 1000), CsvConverted(double{e.q_min} * 1000)}) {
      csv += ',';
      csv += field;
    }
    csv += '\n';
  }
  return csv;
}

}  // namespace batch
