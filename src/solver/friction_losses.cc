// Segment friction losses: the tables worked out once per run, and the choice of kernel.
#include "solver/friction_losses.h"

#include <algorithm>
#include <utility>

#include "model/constants.h"
#include "solver/friction_formulas.h"
#include "solver/kernels.h"
#include "solver/valve.h"

namespace solver {
namespace {

using pipesurge::Model;

using pipesurge::kGravity;
using pipesurge::kPi;

// Zero, negative, infinite and NaN arguments all fail this test, so a part with a zero diameter
// ends up on the extended expressions. A value that passes has a reciprocal within the same
// bounds.
inline bool WellInsideDouble(Ext x) { return x > 1e-100L && x < 1e100L; }

// Entries end.. of each column, up to whole groups from begin, become copies of entry end − 1.
template <typename Column>
void PadColumn(Column& column, int end, int begin = 0) {
  if (end == begin) return;
  // For example, begin 8 and end 11 round three entries up to eight, so entries 11 to 15 become
  // copies of entry 10.
  for (int e = end; e < begin + FrictionTables::Padded(end - begin); ++e) {
    column[e] = column[end - 1];
  }
}

// Runs only once the counts and every column are final, and again after any change to a last
// entry. Repeating it is harmless, as it only rewrites the padding.
void PadColumns(FrictionTables& t) {
  FrictionTables::Segments& s = t.segments;
  for (auto* column : {&s.reference_area, &s.resistance_factor_approx}) {
    PadColumn(*column, t.segment_count);
  }
  PadColumn(s.resistance_denominator, t.segment_count);
  PadColumn(s.first_fitting, t.segment_count);
  PadColumn(s.quick, t.segment_count);
  // The padding has no pieces or fittings, so that the sums leave it out.
  for (int e = t.segment_count; e < FrictionTables::kSegmentEntries; ++e) {
    s.piece_count[e] = 0;
    s.fitting_count[e] = 0;
  }

  FrictionTables::Pieces& p = t.pieces;
  // The first pieces, then the further ones.
  for (const auto& [begin, end] :
       {std::pair{0, t.segment_count}, std::pair{t.first_further_piece, t.piece_count}}) {
    PadColumn(p.segment, end, begin);
    // The padding shares the last real piece's slot, so an extra lane that scatters its term never
    // touches another part's.
    PadColumn(p.term_entry, end, begin);
    for (auto* column :
         {&p.length, &p.diameter, &p.inverse_diameter, &p.relative_roughness, &p.laminar_limit,
          &p.relative_roughness_approx, &p.inverse_area_approx, &p.diameter_ratio4_approx}) {
      PadColumn(*column, end, begin);
    }
    PadColumn(p.area, end, begin);
    PadColumn(p.diameter_ratio4, end, begin);
    PadColumn(p.quick, end, begin);
  }

  FrictionTables::Fittings& f = t.fittings;
  if (t.fitting_count > 0) {
    PadColumn(f.segment, t.fitting_count);
    PadColumn(f.term_entry, t.fitting_count);
    PadColumn(f.coefficient, t.fitting_count);
    for (auto* column : {&f.diameter, &f.inverse_area_approx, &f.diameter_ratio4_approx}) {
      PadColumn(*column, t.fitting_count);
    }
    PadColumn(f.area, t.fitting_count);
    PadColumn(f.diameter_ratio4, t.fitting_count);
    PadColumn(f.quick, t.fitting_count);
  }
}

// Needs the segment's counts, piece_entry and first_fitting to be filled in already. It replaces
// only the constants that the double path reads; area, diameter_ratio4, diameter,
// relative_roughness and resistance_denominator stay as they are, because the extended expressions
// still read them.
void MarkExtended(FrictionTables& t, int segment) {
  const int e = segment - 1;
  FrictionTables::Segments& s = t.segments;
  s.quick[e] = 0;
  s.resistance_factor_approx[e] = 1;
  for (int k = 0; k < s.piece_count[e]; ++k) {
    const int64_t q = s.piece_entry[k * FrictionTables::kSegmentEntries + e];
    t.pieces.quick[q] = 0;
    t.pieces.relative_roughness_approx[q] = 0;
    t.pieces.inverse_area_approx[q] = 1;
    t.pieces.inverse_diameter[q] = 1;
    t.pieces.diameter_ratio4_approx[q] = 1;
  }
  for (int q = s.first_fitting[e]; q < s.first_fitting[e] + s.fitting_count[e]; ++q) {
    t.fittings.quick[q] = 0;
    t.fittings.inverse_area_approx[q] = 1;
    t.fittings.diameter_ratio4_approx[q] = 1;
  }
}

}  // namespace

std::unique_ptr<FrictionTables> PrepareFrictionTables(const Model& m, int16_t segment_count) {
  return PrepareFrictionTables(m, segment_count, ChosenLanes());
}

std::unique_ptr<FrictionTables> PrepareFrictionTables(const Model& m, int16_t segment_count,
                                                      Lanes lanes) {
  auto t = std::make_unique<FrictionTables>();
  t->lanes = lanes;
  t->segment_count = segment_count;
  FrictionTables::Segments& s = t->segments;
  FrictionTables::Pieces& p = t->pieces;
  FrictionTables::Fittings& f = t->fittings;
  const float c = AreaFactor();
  // With 10 segments the further pieces start at entry 16, and 10 to 15 are padding. No lane group
  // then mixes first and further pieces, which the kernel loads differently.
  t->first_further_piece = FrictionTables::Padded(segment_count);
  int further_piece = t->first_further_piece;
  for (int i = 1; i <= segment_count; ++i) {
    const int e = i - 1;
    const float d_ref = m.PieceDiameter[i][m.ReferencePiece[i]];
    // The order d·c·d is deliberate: the pieces' area below takes d·d·c, and the two may round
    // differently. Starting from an Ext keeps the product extended until the cast.
    s.reference_area[e] = static_cast<float>(Ext{d_ref} * c * d_ref);
    s.resistance_denominator[e] = Ext{kPi} * kGravity * kPi * FourthPower(d_ref);
    s.resistance_factor_approx[e] =
        static_cast<double>(Ext{kResistanceFactor} / s.resistance_denominator[e]);
    // One flag covers the whole segment: a single part out of bounds sends all its pieces and
    // fittings to the extended expressions.
    bool quick = WellInsideDouble(s.resistance_denominator[e]);
    s.piece_count[e] = m.PieceCount[i];
    for (int k = 1; k <= m.PieceCount[i]; ++k) {
      const int q = k == 1 ? e : further_piece++;
      // This maps a part number and segment to the piece's entry; term_entry below is the inverse
      // map.
      s.piece_entry[(k - 1) * FrictionTables::kSegmentEntries + e] = q;
      const float diameter = m.PieceDiameter[i][k];
      const float roughness = m.PieceRoughness[i][k];
      p.segment[q] = e;
      p.term_entry[q] = (k - 1) * FrictionTables::kSegmentEntries + e;
      p.length[q] = m.PieceLength[i][k];
      p.diameter[q] = diameter;
      p.relative_roughness[q] = static_cast<float>(Ext{roughness} / diameter);
      // A roughness of zero under a positive diameter gives an infinite limit, so every turbulent
      // flow in that piece follows the Blasius law. With d = 0.5 and Δ = 0.0002 the limit is
      // 50000.
      p.laminar_limit[q] = static_cast<float>(Ext{diameter} / roughness * kBlasiusRange);
      p.area[q] = Ext{diameter} * diameter * c;
      p.diameter_ratio4[q] = FourthPower(Ext{d_ref} / diameter);
      // Equal to relative_roughness for now, but a separate column: MarkExtended may zero this one
      // while the extended Altshul expression goes on reading the other.
      p.relative_roughness_approx[q] = p.relative_roughness[q];
      p.inverse_diameter[q] = 1.0 / diameter;
      p.inverse_area_approx[q] = static_cast<double>(1 / p.area[q]);
      p.diameter_ratio4_approx[q] = static_cast<double>(p.diameter_ratio4[q]);
      quick = quick && p.length[q] >= 0 && roughness >= 0 && WellInsideDouble(p.area[q]) &&
              WellInsideDouble(p.diameter_ratio4[q]);
    }
    // Taken before the loop below advances fitting_count, so a segment's fittings are contiguous
    // and its k-th one (0-based) is at first_fitting + k.
    s.first_fitting[e] = t->fitting_count;
    s.fitting_count[e] = m.FittingCount[i];
    s.most_parts = std::max({s.most_parts, int{m.PieceCount[i]}, int{m.FittingCount[i]}});
    for (int j = 1; j <= m.FittingCount[i]; ++j) {
      const int q = t->fitting_count++;
      const float diameter = m.FittingDiameter[i][j];
      f.segment[q] = e;
      f.term_entry[q] = (j - 1) * FrictionTables::kSegmentEntries + e;
      // Only the position is stored, since the valve's coefficient changes between stages and the
      // kernel must read it afresh. Segment 3, fitting 2 gives 3·6 + 2 = 20.
      f.coefficient[q] = i * pipesurge::kPartStorage + j;
      f.diameter[q] = diameter;
      f.area[q] = Ext{diameter} * diameter * c;
      f.diameter_ratio4[q] = FourthPower(Ext{d_ref} / diameter);
      f.inverse_area_approx[q] = static_cast<double>(1 / f.area[q]);
      f.diameter_ratio4_approx[q] = static_cast<double>(f.diameter_ratio4[q]);
      quick = quick && WellInsideDouble(f.area[q]) && WellInsideDouble(f.diameter_ratio4[q]);
    }
    // All bits set, so that the entry serves directly as a lane mask.
    s.quick[e] = -1;
    for (int k = 0; k < m.PieceCount[i]; ++k) {
      p.quick[s.piece_entry[k * FrictionTables::kSegmentEntries + e]] = -1;
    }
    for (int q = s.first_fitting[e]; q < t->fitting_count; ++q) f.quick[q] = -1;
    // Must follow the marking above, which would otherwise set the flags back to quick.
    if (!quick) MarkExtended(*t, i);
  }
  // Counts the padding between first and further pieces too: 10 segments with 4 further pieces
  // give 20, not 14.
  t->piece_count = further_piece;
  // The groups must be as wide as the kernel's own. Narrower ones would overlap when it loads
  // them, adding some terms twice, and wider ones would leave entries out of the sums.
  const int lanes_per_group = LaneCount(lanes);
  for (int k = 0; k < s.most_parts; ++k) {
    for (int e = 0; e < segment_count; e += lanes_per_group) {
      bool has_piece = false, has_fitting = false;
      for (int l = e; l < std::min(e + lanes_per_group, int{segment_count}); ++l) {
        has_piece = has_piece || k < s.piece_count[l];
        has_fitting = has_fitting || k < s.fitting_count[l];
      }
      const int slot = k * FrictionTables::kSegmentEntries;
      // With 10 segments and 8 lanes, if only segment 9 has a second piece, the list for k = 1
      // holds just entry 8.
      if (has_piece) s.piece_groups[slot + s.piece_group_count[k]++] = static_cast<int16_t>(e);
      if (has_fitting)
        s.fitting_groups[slot + s.fitting_group_count[k]++] = static_cast<int16_t>(e);
    }
  }
  PadColumns(*t);
  return t;
}

// The replaced constants are not kept, so returning a segment to the quick path means preparing
// the tables again.
void TakeExtendedExpressions(FrictionTables& t, int segment) {
  MarkExtended(t, segment);
  PadColumns(t);  // the padding copies the last entries: keep it a copy
}

void FrictionLosses(Model& m, const FrictionTables& t, FrictionWork& w, float stage_time) {
  // The valve's coefficient for this stage comes before the fitting terms: the pass in which
  // the valve shuts already sees it shut.
  SetValveLossCoefficient(m, stage_time);
  // The kernel comes from the tables, not from ChosenLanes, because their group lists fit only
  // that lane width.
  KernelsOf(t.lanes).friction_losses(m, t, w);
}

}  // namespace solver
