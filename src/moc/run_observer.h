// Follows a run of the engine: at the start and after every step it sees the heads and flows of
// every grid section and the head of every node. An envelope, sampled tables or a progress line
// listen here; they read the state and never change it.
#pragma once

#include <span>

namespace moc {

struct StepView {
  double time = 0;                    // s, the time level the values hold at
  std::span<const double> head;       // m, per grid section
  std::span<const double> flow;       // m³/s, per grid section, along its pipe
  std::span<const double> node_head;  // m, per node (a valve's: its upstream side)
};

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void AtStart(const StepView& /*start*/) {}
  virtual void AfterStep(const StepView& /*step*/) {}
};

}  // namespace moc
