// The resistance of every segment for the flows of one stage: distributed friction along its
// pieces (laminar, Blasius or Altshul) and the local losses of its fittings, h = S·Q·|Q|. The
// same pass closes the gate valve at the pipeline end once the closing time is reached.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "model/extended.h"
#include "model/model.h"

namespace solver {

using pipesurge::Ext;

// What the loss formulas hold constant through a run, worked out once with the very operations
// and precision the formulas use, so that taking them from here changes no digit.
struct FrictionConstants {
  struct Piece {
    float length;
    float diameter;
    float relative_roughness;  // ε = Δ/d, stored as a float
    float laminar_limit;       // Re_lim = (d/Δ)·20, stored as a float
    Ext area;                  // d·d·c, an extended intermediate
    Ext diameter_ratio4;       // (d_ref/d)⁴, an extended intermediate
  };
  struct Fitting {
    float diameter;
    Ext area;             // D·D·c
    Ext diameter_ratio4;  // (d_ref/D)⁴
  };
  struct Segment {
    float reference_diameter;
    float reference_area;        // d_ref·c·d_ref, stored as a float
    Ext resistance_denominator;  // 3.14·9.81·3.14·d_ref⁴
    int16_t piece_count;
    int16_t fitting_count;
    std::array<Piece, pipesurge::kMaxPartsPerSegment> pieces;
    std::array<Fitting, pipesurge::kMaxPartsPerSegment> fittings;
  };
  std::array<Segment, pipesurge::kSegmentStorage> segments;
};

// For segments 1..segment_count of the loaded tables (pieces, fittings, reference pieces).
std::unique_ptr<FrictionConstants> PrepareFrictionConstants(const pipesurge::Model& model,
                                                            int16_t segment_count);

// Refreshes SegmentResistance(1..SegmentCount) from StageFlow; from StageTime >= the valve
// closing time on, the last fitting of the last segment gets the loss coefficient 100000.
void FrictionLosses(pipesurge::Model& model, const FrictionConstants& constants,
                    const float& StageTime);

// The same, working the constants out for this one call.
void FrictionLosses(pipesurge::Model& model, const float& StageTime);

}  // namespace solver
