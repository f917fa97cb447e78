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

}  // namespace

std::unique_ptr<FrictionConstants> PrepareFrictionConstants(const Model& m,
                                                            int16_t segment_count) {
  auto constants = std::make_unique<FrictionConstants>();
  const float c = AreaFactor();
  for (int i = 1; i <= segment_count; ++i) {
    FrictionConstants::Segment& s = constants->segments[i];
    const float d_ref = m.PieceDiameter[i][m.ReferencePiece[i]];
    s.reference_diameter = d_ref;
    s.reference_area = static_cast<float>(Ext{d_ref} * c * d_ref);
    s.resistance_denominator = Ext{3.14} * 9.81 * 3.14 * FourthPower(d_ref);
    s.piece_count = m.PieceCount[i];
    s.fitting_count = m.FittingCount[i];
    for (int k = 1; k <= s.piece_count; ++k) {
      FrictionConstants::Piece& p = s.pieces[k - 1];
      p.length = m.PieceLength[i][k];
      p.diameter = m.PieceDiameter[i][k];
      const float roughness = m.PieceRoughness[i][k];
      p.relative_roughness = static_cast<float>(Ext{roughness} / p.diameter);
      p.laminar_limit = static_cast<float>(Ext{p.diameter} / roughness * 20.0);
      p.area = Ext{p.diameter} * p.diameter * c;
      p.diameter_ratio4 = FourthPower(Ext{d_ref} / p.diameter);
    }
    for (int j = 1; j <= s.fitting_count; ++j) {
      FrictionConstants::Fitting& f = s.fittings[j - 1];
      f.diameter = m.FittingDiameter[i][j];
      f.area = Ext{f.diameter} * f.diameter * c;
      f.diameter_ratio4 = FourthPower(Ext{d_ref} / f.diameter);
    }
  }
  return constants;
}

void FrictionLosses(Model& m, const FrictionConstants& constants, const float& StageTime) {
  const int n_segments = m.SegmentCount;
  const float viscosity = m.KinematicViscosity;
  const bool valve_closes = m.ValveClosingTime <= StageTime;
  for (int i = 1; i <= n_segments; ++i) {
    const FrictionConstants::Segment& s = constants.segments[i];
    const Ext flow = fabsl(Ext{m.StageFlow[i]});

    const float v_ref = AtLeast(static_cast<float>(flow / s.reference_area), kLeastVelocity);
    const float h_ref = static_cast<float>(Ext{v_ref} * v_ref / 19.61);

    float pieces_loss = 0;
    for (int k = 0; k < s.piece_count; ++k) {
      const FrictionConstants::Piece& p = s.pieces[k];
      const float velocity = AtLeast(static_cast<float>(flow / p.area), kLeastVelocity);
      const float reynolds =
          AtLeast(static_cast<float>(Ext{p.diameter} * velocity / viscosity), kLeastReynolds);
      float lambda;
      if (reynolds <= kLaminarReynolds) {
        lambda = static_cast<float>(64.0 / Ext{reynolds});
      } else if (reynolds <= p.laminar_limit) {
        lambda = static_cast<float>(0.316 / FourthRoot(reynolds));  // Blasius
      } else {
        lambda = static_cast<float>(
            0.11 * FourthRoot(Ext{p.relative_roughness} + 68.0 / Ext{reynolds}));  // Altshul
      }
      pieces_loss = static_cast<float>(
          Ext{pieces_loss} + (Ext{p.length} * lambda / p.diameter) * p.diameter_ratio4 * h_ref);
    }

    float fittings_loss = 0;
    for (int j = 0; j < s.fitting_count; ++j) {
      const FrictionConstants::Fitting& f = s.fittings[j];
      const float velocity = static_cast<float>(flow / f.area);  // no floor at a fitting
      const float reynolds =
          AtLeast(static_cast<float>(Ext{f.diameter} * velocity / viscosity), kLeastReynolds);
      if (valve_closes && i == n_segments) {
        m.FittingLossCoefficient[i][s.fitting_count] = static_cast<float>(kClosedValveLoss);
      }
      const float zeta = m.FittingLossCoefficient[i][j + 1];
      fittings_loss = static_cast<float>(
          Ext{fittings_loss} + f.diameter_ratio4 * (150.0 / Ext{reynolds} + zeta) * h_ref);
    }

    const float total_loss = static_cast<float>(Ext{fittings_loss} + pieces_loss);
    const float zeta_ref = static_cast<float>(Ext{total_loss} / h_ref);
    m.SegmentResistance[i] =
        static_cast<float>((Ext{zeta_ref} * 8.0) / s.resistance_denominator);
  }
}

void FrictionLosses(Model& m, const float& StageTime) {
  FrictionLosses(m, *PrepareFrictionConstants(m, m.SegmentCount), StageTime);
}

}  // namespace solver
