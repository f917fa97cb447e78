// The largest time step that the integration can carry for a line: beyond it the highest wave
// mode of the chain of segments grows from step to step instead of fading, or the friction of a
// segment, which damps a change of its flow, overshoots.
#pragma once

#include "model/model.h"

namespace solver {

// The bound of the waves, for the coefficients derived (mu, kws with the step RunSetting(3)),
// density and gravity of segments 1..SegmentCount, in s; infinity for a single segment, which
// has no inner node.
//
// Each node pressure and the flows beside it form an oscillator: dQ_i/dt = M_i·(p_i−1 − p_i),
// dp_i/dt = K_i·(Q_i − Q_i+1), with M_i = mu_i/(ρ·g) and K_i = E/(A_i·L_i) = 4·kws_i/h. The
// scheme (four Runge-Kutta stages for the flows, each stage adding a quarter step's mass balance
// to the pressures) carries a mode of angular frequency ω as long as ω·h ≤ 3.8188 (its
// amplification matrix has a spectral radius of 1 there), and the highest ω of the chain is at
// most the square root of the largest Gershgorin row sum of K^½·D·M·Dᵀ·K^½. For a uniform line
// that is 2·√0.975·a/L (a = √(E/ρ), L the segment length): h_max = 1.93·L/a.
double WaveStableStep(const pipesurge::Model& model);

// The bound of the friction: a segment's flow equation dQ/dt = mu·(… − S·Q|Q|) damps a change of
// its flow at the rate 2·mu·S·|Q|, and the four stages carry such a decay only while rate·h ≤
// 2.785 (the scheme's stability bound on the negative real axis); beyond it the flow overshoots
// by more each step until the arithmetic overflows. S is the segment's resistance (its pieces
// and fittings, the valve shut: its loss coefficient is then 100000) at the largest flow of the
// run, taken as the steady flow of the open line at the highest pressure the supply reaches (or,
// where the line has no steady flow, the velocity Δp/(ρ·a) that the whole pressure difference
// gives a column at once). The shut valve at the flow it stops dominates: about 0.0002 s for the
// example.
double FrictionStableStep(const pipesurge::Model& model);

// The largest step a study may take, in s: the friction's bound, and 1/127 of the waves' (the
// highest mode of the chain, which a sudden closure rings, taken in some 200 steps a period).
// Stable is not enough there: the four stages damp that mode more the coarser the step, and the
// valve's highest pressure on a 20 km line falls by 0.4 % for each millisecond of the step. Up to
// this bound it stays within 1 % of the default step's on the example and on that line.
double LargestStableStep(const pipesurge::Model& model);

}  // namespace solver
