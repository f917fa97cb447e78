// The envelope of a run of the engine.
#include "moc/envelope.h"

#include "moc/transient.h"

namespace moc {

Envelope::Envelope(const Transient& engine)
    : specific_weight_(engine.network().liquid.SpecificWeight()),
      section_elevation_(engine.section_elevations().begin(), engine.section_elevations().end()) {
  for (const Node& node : engine.network().nodes) node_elevation_.push_back(node.elevation);
}

void Envelope::AtStart(const StepView& start) {
  sections_.assign(start.head.size(), {});
  nodes_.assign(start.node_head.size(), {});
  for (size_t s = 0; s < start.head.size(); ++s) {
    sections_[s] = {start.head[s], start.time, start.head[s], start.time};
  }
  for (size_t n = 0; n < start.node_head.size(); ++n) {
    nodes_[n] = {start.node_head[n], start.time, start.node_head[n], start.time};
  }
}

void Envelope::Follow(std::span<Extremes> extremes, std::span<const double> heads, double time) {
  for (size_t k = 0; k < heads.size(); ++k) {
    Extremes& e = extremes[k];
    if (heads[k] > e.highest) {
      e.highest = heads[k];
      e.time_highest = time;
    }
    if (heads[k] < e.lowest) {
      e.lowest = heads[k];
      e.time_lowest = time;
    }
  }
}

void Envelope::AfterStep(const StepView& step) {
  if (sections_.size() != step.head.size()) {  // not there at the start: the first step begins it
    AtStart(step);
    return;
  }
  Follow(sections_, step.head, step.time);
  Follow(nodes_, step.node_head, step.time);
}

double Envelope::HighestPressure(size_t section) const {
  return specific_weight_ * (sections_[section].highest - section_elevation_[section]);
}

double Envelope::LowestPressure(size_t section) const {
  return specific_weight_ * (sections_[section].lowest - section_elevation_[section]);
}

double Envelope::HighestNodePressure(size_t node) const {
  return specific_weight_ * (nodes_[node].highest - node_elevation_[node]);
}

}  // namespace moc
