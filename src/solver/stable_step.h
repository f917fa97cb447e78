// The largest time step that the integration can carry for a line: beyond it the highest wave
// mode of the chain of segments grows from step to step instead of fading.
#pragma once

#include "model/model.h"

namespace solver {

// For the coefficients derived (mu, kws with the step RunSetting(3)), density and gravity of
// segments 1..SegmentCount, in s; infinity for a single segment, which has no inner node.
//
// Each node pressure and the flows beside it form an oscillator: dQ_i/dt = M_i·(p_i−1 − p_i),
// dp_i/dt = K_i·(Q_i − Q_i+1), with M_i = mu_i/(ρ·g) and K_i = E/(A_i·L_i) = 4·kws_i/h. The
// scheme (four Runge-Kutta stages for the flows, each stage adding a quarter step's mass balance
// to the pressures) carries a mode of angular frequency ω as long as ω·h ≤ 3.8188 (its
// amplification matrix has a spectral radius of 1 there), and the highest ω of the chain is at
// most the square root of the largest Gershgorin row sum of K^½·D·M·Dᵀ·K^½. For a uniform line
// that is 2·√0.975·a/L (a = √(E/ρ), L the segment length): h_max = 1.93·L/a.
double LargestStableStep(const pipesurge::Model& model);

}  // namespace solver
