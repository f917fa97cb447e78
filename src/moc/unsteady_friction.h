// Brunone's unsteady friction with Vardy and Brown's coefficient. Beyond the steady law's, the
// friction's head gradient is
//   J_u = (k/(g·A))·(∂Q/∂t + a·SGN(Q)·|∂Q/∂x|),   SGN(Q) = 1 for Q ≥ 0 and −1 below,
// the convective term's sign after Vítkovský et al., which damps in both directions of flow and
// in acceleration and deceleration alike (Brunone's −a·∂Q/∂x does so for one of them only).
#pragma once

#include <cmath>

namespace moc {

// k = √C*/2 with Vardy and Brown's shear decay coefficient at the Reynolds number: C* = 0.00476
// for laminar flow (up to the laws' 2320), 7.41/Re^(log10(14.3/Re^0.05)) for turbulent; 0 at an
// infinite Reynolds number, the inviscid liquid's.
double VardyBrownCoefficient(double reynolds);

// Over one reach of a characteristic, in head: Δx·J_u = B·k·(ΔQ_t + SGN(Q)·|ΔQ_x|) at Courant
// number 1, with b_k = B·k, ΔQ_t the change of the flow at the characteristic's foot over the
// step before, and ΔQ_x the change of the flow over the reach upwind of the foot. Both from the
// time levels before: the term is explicit, as the steady law's is.
inline double UnsteadyFrictionHead(double b_k, double flow, double time_change,
                                   double space_change) {
  const double convective = std::fabs(space_change);
  return b_k * (time_change + (flow >= 0 ? convective : -convective));
}

}  // namespace moc
