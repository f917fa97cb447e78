// The friction losses of one stage, several entries at a time: the kernel that each
// kernels_*.cc builds for its instruction set. The formulas, their order and their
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
  auto stored = [](Ext x) -> double { return static_cast<float>(x); };
  // λ is laminar up to Re = 2320; a turbulent λ follows the Blasius law up to Re = 20·d/Δ.
  auto laminar_flow = [](auto reynolds) {
    return reynolds <= static_cast<double>(kLaminarReynolds);
  };
  auto follows_blasius = [](auto reynolds, auto laminar_limit) {
    return reynolds <= laminar_limit;
  };
  UndecidedLanes<Isa> undecided(w.undecided.data());
  UndecidedLanes<Isa> fittings_undecided(w.undecided_fittings.data());  // beside the pieces'
  // A value of each piece's segment: its own entry for the first pieces, gathered for the others.
  auto of_segment = [&](const double* column, int e) {
    return e < t.first_further_piece ? Load<Isa>(&column[e]) : Gather<Isa>(column, &p.segment[e]);
  };

  // |Q|, the padding a copy of the last segment's.
  const int whole = n / kLanes * kLanes;  // segments in whole groups
  for (int e = 0; e < whole; e += kLanes) {
    Store<Isa>(&w.flow[e], Abs<Isa>(Isa::LoadFloats(&m.StageFlow[e + 1])));
  }
  for (int e = whole; e < FrictionTables::Padded(n); ++e) {
    w.flow[e] = std::fabs(static_cast<double>(m.StageFlow[std::min(e, n - 1) + 1]));
  }

  // Each loop below is short, a division or two per kind of entry between loads and stores, so
  // that the processor has many groups' divisions in flight, not one group's chain; segments,
  // pieces and fittings share a loop where their work is independent. d·v is exact in double,
  // so the quotient rounds to the same float as in extended. A fitting's velocity has no floor.
  const int parts = std::max(t.piece_count, t.fitting_count);
  // The velocities: at d_ref, of the pieces, of the fittings.
  for (int e = 0; e < std::max(n, parts); e += kLanes) {
    if (e < n) {
      Store<Isa>(&w.v_ref[e], AtLeast<Isa>(RoundToFloat<Isa>(Load<Isa>(&w.flow[e]) /
                                                             Load<Isa>(&s.reference_area[e])),
                                           kLeastVelocity));
    }
    if (e < t.piece_count) {
      const D<Isa> flow = of_segment(w.flow.data(), e);
      Store<Isa>(&w.velocity[e],
                 AtLeast<Isa>(undecided.Take(e, flow * Load<Isa>(&p.inverse_area_approx[e]),
                                             LoadMask<Isa>(&p.quick[e])),
                              kLeastVelocity));
    }
    if (e < t.fitting_count) {
      const D<Isa> flow = Gather<Isa>(w.flow.data(), &f.segment[e]);
      Store<Isa>(&w.fitting_velocity[e],
                 fittings_undecided.Take(e, flow * Load<Isa>(&f.inverse_area_approx[e]),
                                         LoadMask<Isa>(&f.quick[e])));
    }
  }
  undecided.Settle(w.velocity.data(), t.piece_count, [&](int i) {
    return AtLeast(stored(Velocity(as_float(w.flow[p.segment[i]]), p.area[i])), kLeastVelocity);
  });
  fittings_undecided.Settle(w.fitting_velocity.data(), t.fitting_count, [&](int i) {
    return stored(Velocity(as_float(w.flow[f.segment[i]]), f.area[i]));
  });

  // The velocity head at d_ref, and the pieces' Reynolds numbers.
  for (int e = 0; e < std::max(n, t.piece_count); e += kLanes) {
    if (e < n) {
      const D<Isa> v_ref = Load<Isa>(&w.v_ref[e]);
      Store<Isa>(&w.h_ref[e], undecided.Take(e, v_ref * v_ref * kInverseTwiceGravity,
                                             LoadMask<Isa>(&s.quick[e])));
    }
    if (e < t.piece_count) {
      Store<Isa>(&w.reynolds[e],
                 AtLeast<Isa>(RoundToFloat<Isa>(Load<Isa>(&p.diameter[e]) *
                                                Load<Isa>(&w.velocity[e]) / viscosity),
                              kLeastReynolds));
    }
  }
  undecided.Settle(w.h_ref.data(), n,
                   [&](int i) { return stored(VelocityHead(as_float(w.v_ref[i]))); });

  // The fittings' Reynolds numbers and the terms of H_m = Σ (d_ref/D)⁴·(150/Re + ζ)·h_ref; the
  // pieces' λ. A piece divides once by Re: 64/Re is the laminar λ, 68/Re the Altshul law's; the
  // Blasius law takes none. Both turbulent laws take two roots of one argument: each lane roots
  // its own law's, and the Blasius quotient is formed only where some lane needs it.
  const float* const coefficients = &m.FittingLossCoefficient[0][0];
  for (int e = 0; e < parts; e += kLanes) {
    if (e < t.fitting_count) {
      const D<Isa> reynolds =
          AtLeast<Isa>(RoundToFloat<Isa>(Load<Isa>(&f.diameter[e]) *
                                         Load<Isa>(&w.fitting_velocity[e]) / viscosity),
                       kLeastReynolds);
      D<Isa> zeta;
      for (int l = 0; l < kLanes; ++l) zeta[l] = coefficients[f.coefficient[e + l]];
      Store<Isa>(&w.fitting_reynolds[e], reynolds);
      const Mask<Isa> term_entry = LoadMask<Isa>(&f.term_entry[e]);
      Isa::Scatter(w.fitting_zeta.data(), term_entry, zeta);
      Isa::Scatter(w.fitting_term.data(), term_entry,
                   Load<Isa>(&f.diameter_ratio4_approx[e]) *
                       (kFittingLaminarShare / reynolds + zeta) *
                       Gather<Isa>(w.h_ref.data(), &f.segment[e]));
    }
    if (e < t.piece_count) {
      const D<Isa> reynolds = Load<Isa>(&w.reynolds[e]);
      const Mask<Isa> laminar = laminar_flow(reynolds);
      const Mask<Isa> blasius = follows_blasius(reynolds, Load<Isa>(&p.laminar_limit[e]));
      const D<Isa> quotient =
          Select<Isa>(laminar, Broadcast<Isa>(static_cast<double>(kLaminarFactor)),
                      Broadcast<Isa>(kAltshulReynolds)) /
          reynolds;
      Store<Isa>(&w.lambda[e], RoundToFloat<Isa>(quotient));  // the laminar lanes' λ
      Store<Isa>(&w.root[e], Select<Isa>(blasius, reynolds,
                                         Load<Isa>(&p.relative_roughness_approx[e]) + quotient));
    }
  }
  for (int e = 0; e < t.piece_count; e += kLanes) {
    Store<Isa>(&w.root[e], Isa::Sqrt(Isa::Sqrt(Load<Isa>(&w.root[e]))));
  }
  for (int e = 0; e < t.piece_count; e += kLanes) {
    const D<Isa> reynolds = Load<Isa>(&w.reynolds[e]);
    const Mask<Isa> laminar = laminar_flow(reynolds);
    const Mask<Isa> blasius = follows_blasius(reynolds, Load<Isa>(&p.laminar_limit[e]));
    const D<Isa> root = Load<Isa>(&w.root[e]);
    const D<Isa> altshul = kAltshulFactor * root;
    const D<Isa> approx = Any<Isa>(blasius & ~laminar)
                              ? Select<Isa>(blasius, kBlasiusFactor / root, altshul)
                              : altshul;
    const D<Isa> turbulent = undecided.Take(e, approx, LoadMask<Isa>(&p.quick[e]), laminar);
    Store<Isa>(&w.lambda[e], Select<Isa>(laminar, Load<Isa>(&w.lambda[e]), turbulent));
  }
  undecided.Settle(w.lambda.data(), t.piece_count, [&](int i) {
    const float re = as_float(w.reynolds[i]);
    return stored(follows_blasius(re, p.laminar_limit[i])
                      ? Blasius(re)
                      : Altshul(re, as_float(p.relative_roughness[i])));
  });

  // The terms of H_f = Σ (L·λ/d)·(d_ref/d)⁴·h_ref, each put where the sums below take it: by
  // its number within its segment, then by segment: a first piece's at its own entry.
  for (int e = 0; e < t.piece_count; e += kLanes) {
    const D<Isa> term =
        (Load<Isa>(&p.length[e]) * Load<Isa>(&w.lambda[e]) * Load<Isa>(&p.inverse_diameter[e])) *
        Load<Isa>(&p.diameter_ratio4_approx[e]) * of_segment(w.h_ref.data(), e);
    if (e < t.first_further_piece) {
      Store<Isa>(&w.piece_term[e], term);
    } else {
      Isa::Scatter(w.piece_term.data(), LoadMask<Isa>(&p.term_entry[e]), term);
    }
  }

  // The sums, each part's term added in order to the float so far: a part number at a time over
  // all segments, so that no segment's addition waits for another's. The padding takes no part.
  for (int e = 0; e < n; e += kLanes) {
    Store<Isa>(&w.pieces_loss[e], D<Isa>{});
    Store<Isa>(&w.fittings_loss[e], D<Isa>{});
  }
  // The pieces' and the fittings' sums of one part number: two independent chains.
  for (int k = 0; k < s.most_parts; ++k) {
    const int16_t* const piece_groups = &s.piece_groups[k * FrictionTables::kSegmentEntries];
    for (int g = 0; g < s.piece_group_count[k]; ++g) {
      const int e = piece_groups[g];
      const Mask<Isa> has_piece = k < LoadMask<Isa>(&s.piece_count[e]);
      const int slot = k * FrictionTables::kSegmentEntries + e;
      const D<Isa> pieces_so_far = Load<Isa>(&w.pieces_loss[e]);  // H_f
      Store<Isa>(&w.pieces_loss[e],
                 undecided.Take(e, pieces_so_far + Load<Isa>(&w.piece_term[slot]),
                                LoadMask<Isa>(&s.quick[e]), ~has_piece, pieces_so_far));
    }
    const int16_t* const fitting_groups = &s.fitting_groups[k * FrictionTables::kSegmentEntries];
    for (int g = 0; g < s.fitting_group_count[k]; ++g) {
      const int e = fitting_groups[g];
      const Mask<Isa> has_fitting = k < LoadMask<Isa>(&s.fitting_count[e]);
      const int slot = k * FrictionTables::kSegmentEntries + e;
      const D<Isa> fittings_so_far = Load<Isa>(&w.fittings_loss[e]);  // H_m
      const D<Isa> zeta = Load<Isa>(&w.fitting_zeta[slot]);
      Store<Isa>(&w.fittings_loss[e],
                 fittings_undecided.Take(e, fittings_so_far + Load<Isa>(&w.fitting_term[slot]),
                                         LoadMask<Isa>(&s.quick[e]) & (zeta >= 0.0), ~has_fitting,
                                         fittings_so_far));
    }
    undecided.Settle(w.pieces_loss.data(), n, [&](int e) {
      const int64_t i = s.piece_entry[k * FrictionTables::kSegmentEntries + e];
      return stored(PiecesLoss(as_float(w.pieces_loss[e]), as_float(p.length[i]),
                               as_float(w.lambda[i]), as_float(p.diameter[i]), p.diameter_ratio4[i],
                               as_float(w.h_ref[e])));
    });
    fittings_undecided.Settle(w.fittings_loss.data(), n, [&](int e) {
      const int j = static_cast<int>(s.first_fitting[e]) + k;
      return stored(FittingsLoss(
          as_float(w.fittings_loss[e]), f.diameter_ratio4[j], as_float(w.fitting_reynolds[j]),
          as_float(w.fitting_zeta[k * FrictionTables::kSegmentEntries + e]), as_float(w.h_ref[e])));
    });
  }

  // S = 8·ζ_ref/(π²·g·d_ref⁴) with ζ_ref = H/h_ref.
  for (int e = 0; e < n; e += kLanes) {
    const D<Isa> total_loss =
        RoundToFloat<Isa>(Load<Isa>(&w.fittings_loss[e]) + Load<Isa>(&w.pieces_loss[e]));  // H
    const D<Isa> zeta_ref = RoundToFloat<Isa>(total_loss / Load<Isa>(&w.h_ref[e]));
    Store<Isa>(&w.zeta_ref[e], zeta_ref);
    Store<Isa>(&w.resistance[e],
               undecided.Take(e, zeta_ref * Load<Isa>(&s.resistance_factor_approx[e]),
                              LoadMask<Isa>(&s.quick[e])));
  }
  undecided.Settle(w.resistance.data(), n, [&](int i) {
    return stored(Resistance(as_float(w.zeta_ref[i]), s.resistance_denominator[i]));
  });
  for (int e = 0; e < whole; e += kLanes) {
    Isa::StoreFloats(&m.SegmentResistance[e + 1], Load<Isa>(&w.resistance[e]));
  }
  for (int e = whole; e < n; ++e) m.SegmentResistance[e + 1] = static_cast<float>(w.resistance[e]);
}

}  // namespace solver::lanes
