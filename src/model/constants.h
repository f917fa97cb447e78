// The physical constants that more than one formula of the model takes, as the formulas take
// them: double literals, so that an extended expression converts them exactly (a long double
// literal would be a different number). The results depend on each value as it stands.
#pragma once

namespace pipesurge {

// π in the flow areas of the coefficients and in the resistance: 3.14, not a closer value. The
// friction velocities take 3.1416 instead (friction_losses.cc).
inline constexpr double kPi = 3.14;

// The acceleration due to gravity, m/s². The dialog stores it as the float Gravity, which the
// coefficients and the heads of the right-hand sides take; the resistance takes this double.
// The velocity head takes 19.61 for 2g, not 2·9.81 (friction_losses.cc).
inline constexpr double kGravity = 9.81;

// Inner nodes (2 … SegmentCount − 1) cannot fall below this gauge pressure: the liquid would
// boil off instead. Node 1, behind the supply, has no such floor.
inline constexpr int kLeastNodePressure = -95700;  // Pa

}  // namespace pipesurge
