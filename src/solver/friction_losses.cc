// Segment friction losses.
#include "solver/friction_losses.h"

#include <cmath>

namespace solver {
namespace {

using pipesurge::Model;

// Velocities and Reynolds numbers have floors: a pipe at rest still gets a finite resistance.
constexpr double kLeastVelocity = 0.0001;  // m/s
constexpr double kLeastReynolds = 1.0;
constexpr int kLaminarReynolds = 2320;
constexpr double kClosedValveLoss = 100000.0;

// The factor of d² in a cross-section. It is 3.1416/4 here and 3.14 in the resistance: the
// results depend on both values as they stand.
inline float AreaFactor() { return static_cast<float>(3.1416 / 4.0); }

inline Ext Square(Ext x) { return x * x; }
inline Ext FourthPower(Ext x) { return Square(x) * Square(x); }
// The real power 0.25: two extended square roots give what the real power gives once the result
// is rounded to a float, at a hundredth of its cost.
inline Ext FourthRoot(Ext x) { return sqrtl(sqrtl(x)); }

inline float AtLeast(float value, double floor) {
  return value < floor ? static_cast<float>(floor) : value;
}

// λ of a piece for its Reynolds number.
inline float FrictionFactor(float reynolds, const FrictionTables::Piece& p) {
  if (reynolds <= kLaminarReynolds) return static_cast<float>(64.0 / Ext{reynolds});
  if (reynolds <= p.laminar_limit) {
    return static_cast<float>(0.316 / FourthRoot(reynolds));  // Blasius
  }
  return static_cast<float>(0.11 * FourthRoot(Ext{p.relative_roughness} + 68.0 / Ext{reynolds}));
}

}  // namespace

std::unique_ptr<FrictionTables> PrepareFrictionTables(const Model& m, int16_t segment_count) {
  auto t = std::make_unique<FrictionTables>();
  const float c = AreaFactor();
  t->segment_count = segment_count;
  for (int i = 1; i <= segment_count; ++i) {
    FrictionTables::Segment& s = t->segments[i];
    const float d_ref = m.PieceDiameter[i][m.ReferencePiece[i]];
    s.reference_area = static_cast<float>(Ext{d_ref} * c * d_ref);
    s.resistance_denominator = Ext{3.14} * 9.81 * 3.14 * FourthPower(d_ref);
    s.first_piece = t->piece_count;
    s.piece_count = m.PieceCount[i];
    for (int k = 1; k <= m.PieceCount[i]; ++k) {
      FrictionTables::Piece& p = t->pieces[t->piece_count++];
      p.segment = static_cast<int16_t>(i);
      p.length = m.PieceLength[i][k];
      p.diameter = m.PieceDiameter[i][k];
      const float roughness = m.PieceRoughness[i][k];
      p.relative_roughness = static_cast<float>(Ext{roughness} / p.diameter);
      p.laminar_limit = static_cast<float>(Ext{p.diameter} / roughness * 20.0);
      p.area = Ext{p.diameter} * p.diameter * c;
      p.diameter_ratio4 = FourthPower(Ext{d_ref} / p.diameter);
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
    }
  }
  return t;
}

void FrictionLosses(Model& m, FrictionTables& t, const float& StageTime) {
  const int n = m.SegmentCount;
  const float viscosity = m.KinematicViscosity;

  for (int i = 1; i <= n; ++i) {
    t.flow[i] = fabsl(Ext{m.StageFlow[i]});
    const float v_ref =
        AtLeast(static_cast<float>(t.flow[i] / t.segments[i].reference_area), kLeastVelocity);
    t.h_ref[i] = static_cast<float>(Ext{v_ref} * v_ref / 19.61);
  }

  // Each piece's term of H_f = Σ (L·λ/d)·(d_ref/d)⁴·h_ref.
  for (int k = 0; k < t.piece_count; ++k) {
    const FrictionTables::Piece& p = t.pieces[k];
    const float velocity = AtLeast(static_cast<float>(t.flow[p.segment] / p.area), kLeastVelocity);
    const float reynolds =
        AtLeast(static_cast<float>(Ext{p.diameter} * velocity / viscosity), kLeastReynolds);
    const float lambda = FrictionFactor(reynolds, p);
    t.piece_loss[k] = (Ext{p.length} * lambda / p.diameter) * p.diameter_ratio4 * t.h_ref[p.segment];
  }

  // The valve, the last fitting of the last segment, closes before any fitting reads its loss
  // coefficient, so its own term already sees the closed valve.
  if (m.ValveClosingTime <= StageTime && m.FittingCount[n] >= 1) {
    m.FittingLossCoefficient[n][m.FittingCount[n]] = static_cast<float>(kClosedValveLoss);
  }
  // Each fitting's term of H_m = Σ (d_ref/D)⁴·(150/Re + ζ)·h_ref; the velocity has no floor.
  for (int j = 0; j < t.fitting_count; ++j) {
    const FrictionTables::Fitting& f = t.fittings[j];
    const float velocity = static_cast<float>(t.flow[f.segment] / f.area);
    const float reynolds =
        AtLeast(static_cast<float>(Ext{f.diameter} * velocity / viscosity), kLeastReynolds);
    const float zeta = m.FittingLossCoefficient[f.segment][f.number];
    t.fitting_loss[j] = f.diameter_ratio4 * (150.0 / Ext{reynolds} + zeta) * t.h_ref[f.segment];
  }

  for (int i = 1; i <= n; ++i) {
    const FrictionTables::Segment& s = t.segments[i];
    float pieces_loss = 0;
    for (int k = s.first_piece; k < s.first_piece + s.piece_count; ++k) {
      pieces_loss = static_cast<float>(pieces_loss + t.piece_loss[k]);
    }
    float fittings_loss = 0;
    for (int j = s.first_fitting; j < s.first_fitting + s.fitting_count; ++j) {
      fittings_loss = static_cast<float>(fittings_loss + t.fitting_loss[j]);
    }
    const float total_loss = static_cast<float>(Ext{fittings_loss} + pieces_loss);
    const float zeta_ref = static_cast<float>(Ext{total_loss} / t.h_ref[i]);
    m.SegmentResistance[i] = static_cast<float>((Ext{zeta_ref} * 8.0) / s.resistance_denominator);
  }
}

void FrictionLosses(Model& m, const float& StageTime) {
  FrictionLosses(m, *PrepareFrictionTables(m, m.SegmentCount), StageTime);
}

}  // namespace solver
