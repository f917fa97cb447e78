// The friction losses of one stage, several entries at a time: the kernel that each
// friction_lanes_*.cc builds for its instruction set. The formulas, their order and their
// precision are those of the extended expressions in friction_formulas.h; see FrictionLosses
// for why each double approximation gives the same float.
//
// Include it only from those files (see lanes.h).
#pragma once

#include <algorithm>
#include <cmath>

#include "model/model.h"
#include "solver/friction_formulas.h"
#include "solver/friction_losses.h"
#include "solver/lanes.h"

namespace solver::lanes {

template <typename Isa>
void FrictionLossesLanes(pipesurge::Model& m, const FrictionTables& t, FrictionWork& w) {
  constexpr int kLanes = Isa::kLanes;
  const FrictionTables::Segments& s = t.segments;
  const FrictionTables::Pieces& p = t.pieces;
  const FrictionTables::Fittings& f = t.fittings;
  const int n = t.segment_count;
  const double viscosity = m.KinematicViscosity;
  auto as_float = [](double x) { return static_cast<float>(x); };

  // |Q|, the padding a copy of the last segment's.
  for (int e = 0; e < FrictionTables::Padded(n); ++e) {
    w.flow[e] = std::fabs(static_cast<double>(m.StageFlow[std::min(e, n - 1) + 1]));
  }

  // The velocity head at d_ref.
  for (int e = 0; e < n; e += kLanes) {
    const D<Isa> v_ref = AtLeast<Isa>(
        RoundToFloat<Isa>(Load<Isa>(&w.flow[e]) / Load<Isa>(&s.reference_area[e])), kLeastVelocity);
    Store<Isa>(&w.h_ref[e],
               StoredLanes<Isa>(v_ref * v_ref / kTwiceGravity, LoadMask<Isa>(&s.quick[e]),
                                [&](int l) { return VelocityHead(as_float(v_ref[l])); }));
  }

  // The pieces' Reynolds numbers. d·v is exact in double, so the quotient rounds to the same
  // float as in extended.
  for (int e = 0; e < t.piece_count; e += kLanes) {
    const D<Isa> flow = Gather<Isa>(w.flow.data(), &p.segment[e]);
    const D<Isa> velocity = AtLeast<Isa>(
        StoredLanes<Isa>(flow / Load<Isa>(&p.area_approx[e]), LoadMask<Isa>(&p.quick[e]),
                         [&](int l) { return Velocity(as_float(flow[l]), p.area[e + l]); }),
        kLeastVelocity);
    Store<Isa>(&w.reynolds[e],
               AtLeast<Isa>(RoundToFloat<Isa>(Load<Isa>(&p.diameter[e]) * velocity / viscosity),
                            kLeastReynolds));
  }

  // λ. Both turbulent laws take two roots of one argument: each lane roots its own law's.
  for (int e = 0; e < t.piece_count; e += kLanes) {
    const D<Isa> reynolds = Load<Isa>(&w.reynolds[e]);
    const Mask<Isa> laminar = reynolds <= static_cast<double>(kLaminarReynolds);
    const Mask<Isa> blasius = reynolds <= Load<Isa>(&p.laminar_limit[e]);
    const D<Isa> argument =
        Select<Isa>(blasius, reynolds,
                    Load<Isa>(&p.relative_roughness_approx[e]) + kAltshulReynolds / reynolds);
    const D<Isa> root = Isa::Sqrt(Isa::Sqrt(argument));
    const D<Isa> turbulent = StoredLanes<Isa>(
        Select<Isa>(blasius, kBlasiusFactor / root, kAltshulFactor * root),
        LoadMask<Isa>(&p.quick[e]),
        [&](int l) {
          const float re = as_float(reynolds[l]);
          return blasius[l] ? Blasius(re) : Altshul(re, as_float(p.relative_roughness[e + l]));
        },
        laminar);
    const D<Isa> laminar_lambda = RoundToFloat<Isa>(static_cast<double>(kLaminarFactor) / reynolds);
    Store<Isa>(&w.lambda[e], Select<Isa>(laminar, laminar_lambda, turbulent));
  }

  // The terms of H_f = Σ (L·λ/d)·(d_ref/d)⁴·h_ref; the sums are made further down.
  for (int e = 0; e < t.piece_count; e += kLanes) {
    Store<Isa>(&w.piece_term[e],
               (Load<Isa>(&p.length[e]) * Load<Isa>(&w.lambda[e]) / Load<Isa>(&p.diameter[e])) *
                   Load<Isa>(&p.diameter_ratio4_approx[e]) *
                   Gather<Isa>(w.h_ref.data(), &p.segment[e]));
  }

  // The terms of H_m = Σ (d_ref/D)⁴·(150/Re + ζ)·h_ref; a fitting's velocity has no floor.
  const float* const coefficients = &m.FittingLossCoefficient[0][0];
  for (int e = 0; e < t.fitting_count; e += kLanes) {
    const D<Isa> flow = Gather<Isa>(w.flow.data(), &f.segment[e]);
    const D<Isa> velocity =
        StoredLanes<Isa>(flow / Load<Isa>(&f.area_approx[e]), LoadMask<Isa>(&f.quick[e]),
                         [&](int l) { return Velocity(as_float(flow[l]), f.area[e + l]); });
    const D<Isa> reynolds = AtLeast<Isa>(
        RoundToFloat<Isa>(Load<Isa>(&f.diameter[e]) * velocity / viscosity), kLeastReynolds);
    D<Isa> zeta;
    for (int l = 0; l < kLanes; ++l) zeta[l] = coefficients[f.coefficient[e + l]];
    Store<Isa>(&w.fitting_reynolds[e], reynolds);
    Store<Isa>(&w.fitting_zeta[e], zeta);
    Store<Isa>(&w.fitting_term[e], Load<Isa>(&f.diameter_ratio4_approx[e]) *
                                       (kFittingLaminarShare / reynolds + zeta) *
                                       Gather<Isa>(w.h_ref.data(), &f.segment[e]));
  }

  // The sums, each part's term added in order to the float so far, a part number at a time
  // across the segments of a group; then S = 8·ζ_ref/(π²·g·d_ref⁴) with ζ_ref = H/h_ref.
  for (int e = 0; e < n; e += kLanes) {
    const Mask<Isa> quick = LoadMask<Isa>(&s.quick[e]);
    const D<Isa> h_ref = Load<Isa>(&w.h_ref[e]);
    int most_pieces = 0;
    int most_fittings = 0;
    for (int l = 0; l < kLanes; ++l) {
      most_pieces = std::max(most_pieces, static_cast<int>(s.piece_count[e + l]));
      most_fittings = std::max(most_fittings, static_cast<int>(s.fitting_count[e + l]));
    }
    D<Isa> pieces_loss{};  // H_f
    const Mask<Isa> piece_count = LoadMask<Isa>(&s.piece_count[e]);
    const Mask<Isa> first_piece = LoadMask<Isa>(&s.first_piece[e]);
    for (int k = 0; k < most_pieces; ++k) {
      const Mask<Isa> has = k < piece_count;
      const Mask<Isa> piece = first_piece + (has & k);
      const D<Isa> summed = StoredLanes<Isa>(
          pieces_loss + Gather<Isa>(w.piece_term.data(), piece), quick,
          [&](int l) {
            const int i = piece[l];
            return PiecesLoss(as_float(pieces_loss[l]), as_float(p.length[i]),
                              as_float(w.lambda[i]), as_float(p.diameter[i]), p.diameter_ratio4[i],
                              as_float(h_ref[l]));
          },
          ~has);
      pieces_loss = Select<Isa>(has, summed, pieces_loss);
    }
    D<Isa> fittings_loss{};  // H_m
    const Mask<Isa> fitting_count = LoadMask<Isa>(&s.fitting_count[e]);
    const Mask<Isa> first_fitting = LoadMask<Isa>(&s.first_fitting[e]);
    for (int k = 0; k < most_fittings; ++k) {
      const Mask<Isa> has = k < fitting_count;
      const Mask<Isa> fitting = first_fitting + (has & k);
      const D<Isa> zeta = Gather<Isa>(w.fitting_zeta.data(), fitting);
      const D<Isa> summed = StoredLanes<Isa>(
          fittings_loss + Gather<Isa>(w.fitting_term.data(), fitting), quick & (zeta >= 0.0),
          [&](int l) {
            const int j = fitting[l];
            return FittingsLoss(as_float(fittings_loss[l]), f.diameter_ratio4[j],
                                as_float(w.fitting_reynolds[j]), as_float(zeta[l]),
                                as_float(h_ref[l]));
          },
          ~has);
      fittings_loss = Select<Isa>(has, summed, fittings_loss);
    }
    const D<Isa> total_loss = RoundToFloat<Isa>(fittings_loss + pieces_loss);  // H
    const D<Isa> zeta_ref = RoundToFloat<Isa>(total_loss / h_ref);
    Store<Isa>(&w.resistance[e],
               StoredLanes<Isa>(
                   zeta_ref * kResistanceFactor / Load<Isa>(&s.resistance_denominator_approx[e]),
                   quick, [&](int l) {
                     return Resistance(as_float(zeta_ref[l]), s.resistance_denominator[e + l]);
                   }));
  }
  for (int i = 1; i <= n; ++i) m.SegmentResistance[i] = static_cast<float>(w.resistance[i - 1]);
}

}  // namespace solver::lanes
