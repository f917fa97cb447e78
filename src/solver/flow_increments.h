// The four stage increments of a Runge-Kutta step and the step's new flow from them.
#pragma once

#include <array>

#include "model/extended.h"
#include "model/model.h"

namespace solver {

// k_j of every segment: its flow derivative at stage j times the step.
using Increments = std::array<float, pipesurge::kSegmentStorage>;
struct FlowIncrements {
  Increments k1{}, k2{}, k3{}, k4{};
};

// The Runge-Kutta weights, each quotient formed in double and stored as a float.
inline constexpr float kStageWeight1 = static_cast<float>(1.0 / 6.0);
inline constexpr float kStageWeight2 = static_cast<float>(2.0 / 6.0);
inline constexpr float kStageWeight3 = static_cast<float>(2.0 / 6.0);
inline constexpr float kStageWeight4 = static_cast<float>(1.0 / 6.0);

// A segment's flow after the step: Q + k1·w1 + k2·w2 + k3·w3 + k4·w4, the increments first.
inline float AdvancedFlow(float flow, float k1, float k2, float k3, float k4) {
  return static_cast<float>(
      pipesurge::Ext{k1} * kStageWeight1 + pipesurge::Ext{k2} * kStageWeight2 +
      pipesurge::Ext{k3} * kStageWeight3 + pipesurge::Ext{k4} * kStageWeight4 + flow);
}

}  // namespace solver
