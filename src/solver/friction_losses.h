// The resistance of every segment for the flows of one stage: distributed friction along its
// pieces (laminar, Blasius or Altshul) and the local losses of its fittings, h = S·Q·|Q|. The
// gate valve at the pipeline end is one of those fittings.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "model/extended.h"
#include "model/model.h"

namespace solver {

using pipesurge::Ext;

// What the loss formulas hold constant through a run, worked out once with the very operations
// and precision the formulas use, so that taking them from here changes no digit. The double
// copies serve the quick path of FrictionLosses (see there).
//
// A pass works phase by phase, over all segments, then all pieces, then all fittings, then all
// segments again, instead of segment by segment, and step by step within each: a segment's
// chain of divisions and roots is long, and the phases hand the processor many independent ones
// at a time. Every value goes
// through the same operations in the same order either way.
struct FrictionTables {
  static constexpr int kMaxParts = pipesurge::kSegmentStorage * pipesurge::kMaxPartsPerSegment;

  struct Piece {
    int16_t segment;
    float length;
    float diameter;
    float relative_roughness;  // ε = Δ/d, stored as a float
    float laminar_limit;       // Re_lim = (d/Δ)·20, stored as a float
    Ext area;                  // d·d·c, an extended intermediate
    Ext diameter_ratio4;       // (d_ref/d)⁴, an extended intermediate
    double area_approx;
    double diameter_ratio4_approx;
  };
  struct Fitting {
    int16_t segment;
    int16_t number;  // 1..5 within the segment
    float diameter;
    Ext area;             // D·D·c
    Ext diameter_ratio4;  // (d_ref/D)⁴
    double area_approx;
    double diameter_ratio4_approx;
  };
  struct Segment {
    float reference_area;        // d_ref·c·d_ref, stored as a float
    Ext resistance_denominator;  // 3.14·9.81·3.14·d_ref⁴
    double resistance_denominator_approx;
    int first_piece;  // its pieces and fittings, in order, in the lists below
    int piece_count;
    int first_fitting;
    int fitting_count;
    // Data for which the quick path's error bounds hold: no negative length or roughness, and
    // every constant far inside the range of a double.
    bool quick;
  };

  std::array<Segment, pipesurge::kSegmentStorage> segments;
  int piece_count = 0;
  std::array<Piece, kMaxParts> pieces;
  int fitting_count = 0;
  std::array<Fitting, kMaxParts> fittings;
};

// The working values of one pass, between its phases.
struct FrictionWork {
  std::array<float, pipesurge::kSegmentStorage> flow;   // |Q|
  std::array<float, pipesurge::kSegmentStorage> h_ref;  // velocity head at d_ref
  std::array<float, FrictionTables::kMaxParts> reynolds;
  std::array<float, FrictionTables::kMaxParts> lambda;
  std::array<double, FrictionTables::kMaxParts> piece_term;  // (L·λ/d)·(d_ref/d)⁴·h_ref, approx
  std::array<float, FrictionTables::kMaxParts> fitting_reynolds;
  std::array<double, FrictionTables::kMaxParts> fitting_term;  // (d_ref/D)⁴·(150/Re + ζ)·h_ref
};

// For segments 1..segment_count of the loaded tables (pieces, fittings, reference pieces).
std::unique_ptr<FrictionTables> PrepareFrictionTables(const pipesurge::Model& model,
                                                      int16_t segment_count);

// Refreshes SegmentResistance(1..SegmentCount) from StageFlow, with the valve's loss coefficient
// for stage_time (valve.h). The tables must have been prepared for SegmentCount segments.
void FrictionLosses(pipesurge::Model& model, const FrictionTables& tables, FrictionWork& work,
                    float stage_time);

}  // namespace solver
