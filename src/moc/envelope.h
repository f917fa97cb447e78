// The envelope of an engine's run: at every grid section and every node the highest and lowest
// head, and when each was first reached, from the start state on. Pressures follow from the
// heads and the elevations, so the extremes of both are the same events.
#pragma once

#include <span>
#include <vector>

#include "moc/run_observer.h"

namespace moc {

class Transient;

struct Extremes {
  double highest = 0, time_highest = 0;  // m, s
  double lowest = 0, time_lowest = 0;
};

class Envelope final : public RunObserver {
 public:
  // Takes the elevations and the liquid of the engine's network, for the pressures.
  explicit Envelope(const Transient& engine);

  void AtStart(const StepView& start) override;
  void AfterStep(const StepView& step) override;

  std::span<const Extremes> sections() const { return sections_; }
  std::span<const Extremes> nodes() const { return nodes_; }
  // Pa, gauge: ρ·g·(head − elevation).
  double HighestPressure(size_t section) const;
  double LowestPressure(size_t section) const;
  double HighestNodePressure(size_t node) const;

 private:
  static void Follow(std::span<Extremes> extremes, std::span<const double> heads, double time);

  double specific_weight_;
  std::vector<double> section_elevation_;
  std::vector<double> node_elevation_;
  std::vector<Extremes> sections_;
  std::vector<Extremes> nodes_;
};

}  // namespace moc
