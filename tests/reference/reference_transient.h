// The oracle's own transient: friction losses, right-hand sides and the four-stage integration,
// written a second time from the model's rules, with nothing drawn and nothing hoisted, so that
// the program's results can be checked against it digit for digit.
#pragma once

#include <cstdint>
#include <functional>

#include "model/model.h"

namespace reference {

// Resistance of every segment for the stage flows; closes the valve from its closing time on.
void FrictionLosses(pipesurge::Model& m, const float& stage_time);

// Boundary pressures, node pressure increments (mass balance) and flow derivatives (momentum
// balance) for the stage flows.
void RightHandSides(pipesurge::Model& m, const float& stage_time);

// Called after each of the four evaluations of a step, with the stage number 1..4; lets a
// caller watch the raw values when two runs part.
using EvaluationProbe = std::function<void(const pipesurge::Model&, int stage, float stage_time)>;

// From RunSetting(1) to RunSetting(2), leaving the final time in `time`.
void IntegrateTransient(pipesurge::Model& m, float& time, const int16_t& segment_count,
                        const EvaluationProbe& probe = nullptr);

}  // namespace reference
