// Segment friction losses.
//
// Every working value is an extended-precision expression rounded to a float where it is
// stored. The x87 unit computes those expressions slowly: its divisions and roots are not
// pipelined, and a segment needs about ten of them. So each value is first computed in double
// precision and taken from there when that is certain to give the same float (Stored, in
// float_rounding.h): a handful of roundings and no cancellation, as every operand is positive.
// Quotients and sums of two floats need no check: rounded once to double or to extended, they
// round to the same float as the exact result (double rounding is harmless with 53 bits or more
// for 24). Nor does d·v/ν: d·v is exact in both, and the quotient of a 48-bit number by a float
// lies at least 2^-49 of itself away from any halfway point it does not hit.
#include "solver/friction_losses.h"

#include <cmath>

#include "model/constants.h"
#include "solver/float_rounding.h"
#include "solver/valve.h"

namespace solver {
namespace {

using pipesurge::Model;

using pipesurge::kGravity;
using pipesurge::kPi;

// Every constant is a double (or an integer), never a long double: the results depend on each
// value as it stands.

// Velocities and Reynolds numbers have floors: a pipe at rest still gets a finite resistance.
constexpr double kLeastVelocity = 0.0001;  // m/s
constexpr double kLeastReynolds = 1.0;

// π in the velocities: 3.1416, where the resistance takes kPi = 3.14.
constexpr double kPiOfVelocities = 3.1416;
// 2g in the velocity head v²/2g, m/s²: 19.61, not 2·kGravity = 19.62.
constexpr double kTwiceGravity = 19.61;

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

// The factor of d² in a cross-section.
inline float AreaFactor() { return static_cast<float>(kPiOfVelocities / 4.0); }

inline Ext Square(Ext x) { return x * x; }
inline Ext FourthPower(Ext x) { return Square(x) * Square(x); }
// The real power 0.25: two extended square roots give what the real power gives once the result
// is rounded to a float, at a hundredth of its cost.
inline Ext FourthRoot(Ext x) { return sqrtl(sqrtl(x)); }
inline double FourthRoot(double x) { return std::sqrt(std::sqrt(x)); }

inline float AtLeast(float value, double floor) {
  return value < floor ? static_cast<float>(floor) : value;
}

inline bool WellInsideDouble(Ext x) { return x > 1e-100L && x < 1e100L; }

}  // namespace

std::unique_ptr<FrictionTables> PrepareFrictionTables(const Model& m, int16_t segment_count) {
  auto t = std::make_unique<FrictionTables>();
  const float c = AreaFactor();
  for (int i = 1; i <= segment_count; ++i) {
    FrictionTables::Segment& s = t->segments[i];
    const float d_ref = m.PieceDiameter[i][m.ReferencePiece[i]];
    s.reference_area = static_cast<float>(Ext{d_ref} * c * d_ref);
    s.resistance_denominator = Ext{kPi} * kGravity * kPi * FourthPower(d_ref);
    s.resistance_denominator_approx = static_cast<double>(s.resistance_denominator);
    s.quick = WellInsideDouble(s.resistance_denominator);
    s.first_piece = t->piece_count;
    s.piece_count = m.PieceCount[i];
    for (int k = 1; k <= m.PieceCount[i]; ++k) {
      FrictionTables::Piece& p = t->pieces[t->piece_count++];
      p.segment = static_cast<int16_t>(i);
      p.length = m.PieceLength[i][k];
      p.diameter = m.PieceDiameter[i][k];
      const float roughness = m.PieceRoughness[i][k];
      p.relative_roughness = static_cast<float>(Ext{roughness} / p.diameter);
      p.laminar_limit = static_cast<float>(Ext{p.diameter} / roughness * kBlasiusRange);
      p.area = Ext{p.diameter} * p.diameter * c;
      p.diameter_ratio4 = FourthPower(Ext{d_ref} / p.diameter);
      p.area_approx = static_cast<double>(p.area);
      p.diameter_ratio4_approx = static_cast<double>(p.diameter_ratio4);
      s.quick = s.quick && p.length >= 0 && roughness >= 0 && WellInsideDouble(p.area) &&
                WellInsideDouble(p.diameter_ratio4);
    }
    s.first_fitting = t->fitting_count;
    s.fitting_count = m.FittingCount[i];
    for (int j = 1; j <= m.FittingCount[i]; ++j) {
      FrictionTables::Fitting& f = t->fittings[t->fitting_count++];
      f.segment = static_cast<int16_t>(i);
      f.number = static_cast<int16_t>(j);
      f.diameter = m.FittingDiameter[i][j];
      f.area = Ext{f.diameter} * f.diameter * c;
      f.diameter_ratio4 = FourthPower(Ext{d_ref} / f.diameter);
      f.area_approx = static_cast<double>(f.area);
      f.diameter_ratio4_approx = static_cast<double>(f.diameter_ratio4);
      s.quick = s.quick && WellInsideDouble(f.area) && WellInsideDouble(f.diameter_ratio4);
    }
  }
  return t;
}

void FrictionLosses(Model& m, const FrictionTables& t, FrictionWork& w, float stage_time) {
  const int n = m.SegmentCount;
  const float viscosity = m.KinematicViscosity;

  for (int i = 1; i <= n; ++i) {
    const bool quick = t.segments[i].quick;
    const float flow = std::fabs(m.StageFlow[i]);  // |Q|
    w.flow[i] = flow;
    const float v_ref = AtLeast(flow / t.segments[i].reference_area, kLeastVelocity);
    const double v_ref_d = v_ref;
    w.h_ref[i] = Stored(quick ? v_ref_d * v_ref_d / kTwiceGravity : 0,
                        [&] { return Ext{v_ref} * v_ref / kTwiceGravity; });
  }

  // The terms of H_f = Σ (L·λ/d)·(d_ref/d)⁴·h_ref; the sums are made further down.
  for (int k = 0; k < t.piece_count; ++k) {
    const FrictionTables::Piece& p = t.pieces[k];
    const float flow = w.flow[p.segment];
    const float velocity = AtLeast(Stored(t.segments[p.segment].quick ? flow / p.area_approx : 0,
                                          [&] { return Ext{flow} / p.area; }),
                                   kLeastVelocity);
    // d·v is exact in double, so the quotient rounds to the same float as in extended.
    w.reynolds[k] = AtLeast(
        static_cast<float>(static_cast<double>(p.diameter) * velocity / viscosity), kLeastReynolds);
  }
  for (int k = 0; k < t.piece_count; ++k) {
    const FrictionTables::Piece& p = t.pieces[k];
    const bool quick = t.segments[p.segment].quick;
    const float reynolds = w.reynolds[k];
    const double reynolds_d = reynolds;
    if (reynolds <= kLaminarReynolds) {
      w.lambda[k] = kLaminarFactor / reynolds;
    } else if (reynolds <= p.laminar_limit) {
      w.lambda[k] = Stored(quick ? kBlasiusFactor / FourthRoot(reynolds_d) : 0,
                           [&] { return kBlasiusFactor / FourthRoot(Ext{reynolds}); });
    } else {
      w.lambda[k] = Stored(
          quick ? kAltshulFactor * FourthRoot(p.relative_roughness + kAltshulReynolds / reynolds_d)
                : 0,
          [&] {
            return kAltshulFactor *
                   FourthRoot(Ext{p.relative_roughness} + kAltshulReynolds / Ext{reynolds});
          });
    }
  }
  for (int k = 0; k < t.piece_count; ++k) {
    const FrictionTables::Piece& p = t.pieces[k];
    // Only where the bounds hold: elsewhere the double might overflow where extended does not.
    w.piece_term[k] = t.segments[p.segment].quick
                          ? (static_cast<double>(p.length) * w.lambda[k] / p.diameter) *
                                p.diameter_ratio4_approx * w.h_ref[p.segment]
                          : 0;
  }

  // The valve's coefficient for this stage comes before the fitting terms: the pass in which
  // the valve shuts already sees it shut.
  SetValveLossCoefficient(m, stage_time);
  // The terms of H_m = Σ (d_ref/D)⁴·(150/Re + ζ)·h_ref; a fitting's velocity has no floor.
  for (int j = 0; j < t.fitting_count; ++j) {
    const FrictionTables::Fitting& f = t.fittings[j];
    const bool quick = t.segments[f.segment].quick;
    const float flow = w.flow[f.segment];
    const float velocity =
        Stored(quick ? flow / f.area_approx : 0, [&] { return Ext{flow} / f.area; });
    const float reynolds = AtLeast(
        static_cast<float>(static_cast<double>(f.diameter) * velocity / viscosity), kLeastReynolds);
    w.fitting_reynolds[j] = reynolds;
    const float zeta = m.FittingLossCoefficient[f.segment][f.number];
    w.fitting_term[j] = quick ? f.diameter_ratio4_approx *
                                    (kFittingLaminarShare / reynolds + zeta) * w.h_ref[f.segment]
                              : 0;
  }

  for (int i = 1; i <= n; ++i) {
    const FrictionTables::Segment& s = t.segments[i];
    const float h_ref = w.h_ref[i];
    float pieces_loss = 0;  // H_f
    for (int k = s.first_piece; k < s.first_piece + s.piece_count; ++k) {
      const FrictionTables::Piece& p = t.pieces[k];
      pieces_loss = Stored(s.quick ? pieces_loss + w.piece_term[k] : 0, [&] {
        return Ext{pieces_loss} +
               (Ext{p.length} * w.lambda[k] / p.diameter) * p.diameter_ratio4 * h_ref;
      });
    }
    float fittings_loss = 0;  // H_m
    for (int j = s.first_fitting; j < s.first_fitting + s.fitting_count; ++j) {
      const FrictionTables::Fitting& f = t.fittings[j];
      const float zeta = m.FittingLossCoefficient[i][f.number];
      fittings_loss = Stored(s.quick && zeta >= 0 ? fittings_loss + w.fitting_term[j] : 0, [&] {
        return Ext{fittings_loss} + f.diameter_ratio4 *
                                        (kFittingLaminarShare / Ext{w.fitting_reynolds[j]} + zeta) *
                                        h_ref;
      });
    }
    const float total_loss = fittings_loss + pieces_loss;  // H
    const float zeta_ref = total_loss / h_ref;
    m.SegmentResistance[i] =
        Stored(s.quick ? zeta_ref * 8.0 / s.resistance_denominator_approx : 0,
               [&] { return (Ext{zeta_ref} * 8.0) / s.resistance_denominator; });
  }
}

}  // namespace solver
