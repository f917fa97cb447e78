// The resistance of every segment for the flows of one stage: distributed friction along its
// pieces (laminar, Blasius or Altshul) and the local losses of its fittings, h = S·Q·|Q|. The
// gate valve at the pipeline end is one of those fittings.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "model/extended.h"
#include "model/model.h"
#include "solver/lanes_choice.h"

namespace solver {

using pipesurge::Ext;

// What the loss formulas hold constant through a run, worked out once with the very operations
// and precision the formulas use, so that taking them from here changes no digit. The double
// copies serve the quick path of FrictionLosses (see there).
//
// A pass works phase by phase, over all segments, then all pieces, then all fittings, then all
// segments again, several of them at a time in the lanes of a vector (lanes.h), and a phase
// hands the processor many independent divisions and roots at a time. The tables are therefore
// columns, one entry per segment, piece or fitting: segment i is entry i − 1, the pieces and
// fittings follow in the order of their segments and of their numbers. Each column is padded
// to a whole group of kWidestLanes with copies of its last entry, so that the extra lanes compute
// what a real one does and can fault nowhere it cannot.
inline constexpr int kWidestLanes = 8;  // the widest lane group of any kernel
constexpr int PaddedToLanes(int count) {
  return (count + kWidestLanes - 1) / kWidestLanes * kWidestLanes;
}

struct FrictionTables {
  static constexpr int Padded(int count) { return PaddedToLanes(count); }
  static constexpr int kSegmentEntries = PaddedToLanes(pipesurge::kSegmentStorage - 1);
  // The segments' first pieces take a whole group more than the segments themselves.
  static constexpr int kPartEntries =
      PaddedToLanes((pipesurge::kSegmentStorage - 1) * pipesurge::kMaxPartsPerSegment) +
      kWidestLanes;
  static constexpr int kTermEntries = pipesurge::kMaxPartsPerSegment * kSegmentEntries;

  // Entries where the quick path's error bounds hold are marked -1 in `quick`: no negative
  // length or roughness in the segment, and every constant far inside the range of a double. The
  // others take the extended expressions, and their double constants are replaced by 1 (and
  // their relative roughness by 0) so that the lanes computing them in double cannot fault.
  struct Segments {
    std::array<double, kSegmentEntries> reference_area;       // d_ref·c·d_ref, stored as a float
    std::array<Ext, kSegmentEntries> resistance_denominator;  // 3.14·9.81·3.14·d_ref⁴
    std::array<double, kSegmentEntries> resistance_factor_approx;  // 8/(3.14·9.81·3.14·d_ref⁴)
    std::array<int64_t, kTermEntries>
        piece_entry;  // of piece k of segment e: [k·kSegmentEntries + e]
    std::array<int64_t, kSegmentEntries> first_fitting;  // its fittings, in order
    std::array<int64_t, kSegmentEntries> piece_count;    // 0 for the padding, as fitting_count
    std::array<int64_t, kSegmentEntries> fitting_count;
    std::array<int64_t, kSegmentEntries> quick;
    int most_parts = 0;  // pieces or fittings, of any segment
    // For part number k (0-based), the first entries of the lane groups of the kernel in which
    // some segment has a k-th piece: piece_groups[k·kSegmentEntries + 0..count − 1], and those
    // in which some segment has a k-th fitting, so that the sums visit just those groups
    // without a branch that follows the pipeline.
    std::array<int16_t, kTermEntries> piece_groups;
    std::array<int, pipesurge::kMaxPartsPerSegment> piece_group_count{};
    std::array<int16_t, kTermEntries> fitting_groups;
    std::array<int, pipesurge::kMaxPartsPerSegment> fitting_group_count{};
  };
  // A part's term goes to entry (its number − 1)·kSegmentEntries + its segment's entry of the
  // work's term columns.
  struct Pieces {
    std::array<int64_t, kPartEntries> segment;  // the segment's entry
    std::array<int64_t, kPartEntries> term_entry;
    std::array<double, kPartEntries> length;  // floats, held exactly
    std::array<double, kPartEntries> diameter;
    std::array<double, kPartEntries> inverse_diameter;    // 1/d, rounded once
    std::array<double, kPartEntries> relative_roughness;  // ε = Δ/d, stored as a float
    std::array<double, kPartEntries> laminar_limit;       // Re_lim = (d/Δ)·20, stored as a float
    std::array<Ext, kPartEntries> area;                   // d·d·c, an extended intermediate
    std::array<Ext, kPartEntries> diameter_ratio4;        // (d_ref/d)⁴, an extended intermediate
    std::array<double, kPartEntries> relative_roughness_approx;
    std::array<double, kPartEntries> inverse_area_approx;  // 1/(d·d·c)
    std::array<double, kPartEntries> diameter_ratio4_approx;
    std::array<int64_t, kPartEntries> quick;
  };
  struct Fittings {
    std::array<int64_t, kPartEntries> segment;
    std::array<int64_t, kPartEntries> term_entry;
    std::array<int64_t, kPartEntries> coefficient;  // FittingLossCoefficient[i][j] as [0][i·6 + j]
    std::array<double, kPartEntries> diameter;
    std::array<Ext, kPartEntries> area;             // D·D·c
    std::array<Ext, kPartEntries> diameter_ratio4;  // (d_ref/D)⁴
    std::array<double, kPartEntries> inverse_area_approx;
    std::array<double, kPartEntries> diameter_ratio4_approx;
    std::array<int64_t, kPartEntries> quick;
  };

  int segment_count = 0;
  // The pieces' entries: the first piece of every segment at the segment's own entry, so that a
  // phase reads the segment's values and writes its first term without gathering or scattering,
  // padded to whole groups up to first_further_piece; then the segments' further pieces.
  int first_further_piece = 0;
  int piece_count = 0;  // entries in use
  int fitting_count = 0;
  Segments segments;
  Pieces pieces;
  Fittings fittings;
  Lanes lanes;  // the kernel that FrictionLosses runs
};

// The working values of one pass, between its phases: floats, held exactly in doubles, and the
// double approximations of the terms. Padded as the tables are; the term columns hold a
// segment's parts by number (see FrictionTables), and where a segment has no such part they
// keep the 0 they start with: a work serves the passes of one table.
struct FrictionWork {
  using Segments = std::array<double, FrictionTables::kSegmentEntries>;
  using Parts = std::array<double, FrictionTables::kPartEntries>;
  using Terms = std::array<double, FrictionTables::kTermEntries>;
  Segments flow{};           // |Q|
  Segments v_ref{};          // velocity at d_ref
  Segments h_ref{};          // velocity head at d_ref
  Segments pieces_loss{};    // H_f so far
  Segments fittings_loss{};  // H_m so far
  Segments zeta_ref{};       // H/h_ref
  Segments resistance{};
  Parts velocity{};
  Parts reynolds{};
  Parts root{};  // Re or ε + 68/Re, then its fourth root
  Parts lambda{};
  Terms piece_term{};  // (L·λ/d)·(d_ref/d)⁴·h_ref
  Parts fitting_velocity{};
  Parts fitting_reynolds{};
  Terms fitting_zeta{};
  Terms fitting_term{};  // (d_ref/D)⁴·(150/Re + ζ)·h_ref
  std::array<int64_t, FrictionTables::kPartEntries> undecided{};  // see UndecidedLanes
  std::array<int64_t, FrictionTables::kPartEntries> undecided_fittings{};
};

// For segments 1..segment_count of the loaded tables (pieces, fittings, reference pieces), run
// by the kernel of `lanes` (by default the one ChosenLanes gives).
std::unique_ptr<FrictionTables> PrepareFrictionTables(const pipesurge::Model& model,
                                                      int16_t segment_count);
std::unique_ptr<FrictionTables> PrepareFrictionTables(const pipesurge::Model& model,
                                                      int16_t segment_count, Lanes lanes);

// Makes segment i (1..segment_count) and its pieces and fittings take the extended expressions
// everywhere, as a segment outside the quick path's bounds does.
void TakeExtendedExpressions(FrictionTables& tables, int segment);

// Refreshes SegmentResistance(1..SegmentCount) from StageFlow, with the valve's loss coefficient
// for stage_time (valve.h). The tables must have been prepared for SegmentCount segments.
//
// Every working value is an extended-precision expression rounded to a float where it is
// stored. The x87 unit computes those expressions slowly: its divisions and roots are not
// pipelined, and a segment needs about ten of them. So each value is first computed in double
// precision and taken from there when that is certain to give the same float (Stored, in
// float_rounding.h): a handful of roundings and no cancellation, as every operand is positive.
// Where a checked expression divides by a constant of the run (an area, a diameter, 19.61, the
// resistance's denominator), the double path multiplies by the reciprocal, itself rounded once
// to double: two roundings where the division made one, or the same two where the divisor was
// itself rounded from extended, which keeps every expression within the six roundings that the
// check's margin allows for. Quotients and sums of two floats need no check: rounded once to double
// or to extended, they round to the same float as the exact result (double rounding is harmless
// with 53 bits or more for 24). Nor does d·v/ν: d·v is exact in both, and the quotient of a 48-bit
// number by a float lies at least 2^-49 of itself away from any halfway point it does not hit. Each
// lane decides for itself; a lane the double does not decide computes its extended expression
// alone.
void FrictionLosses(pipesurge::Model& model, const FrictionTables& tables, FrictionWork& work,
                    float stage_time);

}  // namespace solver
