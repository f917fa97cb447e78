// A pump's complete characteristic in Suter's form: over θ = atan2(α, v) (α = N/N_R,
// v = Q/Q_R), WH(θ) = h/(α² + v²) and WB(θ) = β/(α² + v²) with h = H/H_R and β = T/T_R, which
// stay finite in all four quadrants, through zero speed and zero flow.
#pragma once

#include <string_view>

#include "moc/table.h"

namespace moc {

struct SuterCurves {
  Table head;    // θ in degrees, 0 … 360 → WH
  Table torque;  // θ in degrees, 0 … 360 → WB

  // h and β at a relative speed and flow; both 0 at rest.
  double Head(double speed, double flow) const;
  double Torque(double speed, double flow) const;
};

// θ of a relative speed and flow, in degrees from 0 to 360.
double SuterAngle(double speed, double flow);

// Reads rows `theta_deg,wh,wb` after a header row of those names; lines starting with '#' are
// comments. The angles rise from 0 to 360. Throws console::Error naming `source` and the line.
SuterCurves ParseSuterCurves(std::string_view text, const char* source);

}  // namespace moc
