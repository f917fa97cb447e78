// The friction loss formulas: their constants and each stored value's extended expression, the
// one definition that the tables (friction_losses.cc) and the kernels (friction_lanes.h) share.
// Every constant is a double (or an integer), never a long double: the results depend on each
// value as it stands.
//
// In an anonymous namespace: the kernels are built for different instruction sets, and an
// inline function with external linkage could reach one of them built for another.
#pragma once

#include <cmath>

#include "model/extended.h"

namespace solver {
namespace {

using pipesurge::Ext;

// Velocities and Reynolds numbers have floors: a pipe at rest still gets a finite resistance.
constexpr double kLeastVelocity = 0.0001;  // m/s
constexpr double kLeastReynolds = 1.0;

// π in the velocities: 3.1416, where the resistance takes kPi = 3.14.
constexpr double kPiOfVelocities = 3.1416;
// 2g in the velocity head v²/2g, m/s²: 19.61, not 2·kGravity = 19.62.
constexpr double kTwiceGravity = 19.61;
// Its reciprocal, rounded once: the quick path multiplies by it (see FrictionLosses).
constexpr double kInverseTwiceGravity = 1.0 / kTwiceGravity;

// The friction factor λ: laminar (64/Re) up to Re = 2320, Blasius (0.316/Re^0.25) up to
// Re = 20·d/Δ, Altshul (0.11·(Δ/d + 68/Re)^0.25) beyond.
constexpr int kLaminarReynolds = 2320;
constexpr float kLaminarFactor = 64;    // 64/Re of two floats: the same float in any precision
constexpr double kBlasiusRange = 20.0;  // the Blasius law holds up to this times d/Δ
constexpr double kBlasiusFactor = 0.316;
constexpr double kAltshulFactor = 0.11;
constexpr double kAltshulReynolds = 68.0;

// A fitting loses (ζ + 150/Re) velocity heads: its coefficient and a laminar share.
constexpr double kFittingLaminarShare = 150.0;

// 8/(π²·g·d_ref⁴) turns the loss coefficient at d_ref into the resistance.
constexpr double kResistanceFactor = 8.0;

// The factor of d² in a cross-section.
inline float AreaFactor() { return static_cast<float>(kPiOfVelocities / 4.0); }

inline Ext Square(Ext x) { return x * x; }
inline Ext FourthPower(Ext x) { return Square(x) * Square(x); }
// The real power 0.25: two extended square roots give what the real power gives once the result
// is rounded to a float, at a hundredth of its cost.
inline Ext FourthRoot(Ext x) { return sqrtl(sqrtl(x)); }

// The extended expressions, each rounded to a float where it is stored.
inline Ext VelocityHead(float velocity) { return Ext{velocity} * velocity / kTwiceGravity; }
inline Ext Velocity(float flow, Ext area) { return Ext{flow} / area; }
inline Ext Blasius(float reynolds) { return kBlasiusFactor / FourthRoot(Ext{reynolds}); }
inline Ext Altshul(float reynolds, float relative_roughness) {
  return kAltshulFactor * FourthRoot(Ext{relative_roughness} + kAltshulReynolds / Ext{reynolds});
}
// A piece's share of H_f = Σ (L·λ/d)·(d_ref/d)⁴·h_ref, added to the sum so far.
inline Ext PiecesLoss(float so_far, float length, float lambda, float diameter, Ext diameter_ratio4,
                      float h_ref) {
  return Ext{so_far} + (Ext{length} * lambda / diameter) * diameter_ratio4 * h_ref;
}
// A fitting's share of H_m = Σ (d_ref/D)⁴·(150/Re + ζ)·h_ref, added to the sum so far.
inline Ext FittingsLoss(float so_far, Ext diameter_ratio4, float reynolds, float zeta,
                        float h_ref) {
  return Ext{so_far} + diameter_ratio4 * (kFittingLaminarShare / Ext{reynolds} + zeta) * h_ref;
}
inline Ext Resistance(float zeta_ref, Ext resistance_denominator) {
  return (Ext{zeta_ref} * kResistanceFactor) / resistance_denominator;
}

}  // namespace
}  // namespace solver
