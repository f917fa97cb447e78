// The model: every table and scalar of a run in one value, handed by reference to each
// procedure. Names follow the quantities the program's texts label; storage bounds are those of
// the tables (segments 0..301, pieces and fittings 0..5, samples 0..4000; element 0 unused).
#pragma once

#include <array>
#include <cstdint>

#include "model/study.h"

namespace pipesurge {

inline constexpr int kSegmentStorage = 302;  // segments 0..301
inline constexpr int kPartStorage = 6;       // pieces and fittings 0..5
inline constexpr int kMaxPartsPerSegment = 5;
inline constexpr int kSampleStorage = 4001;  // samples 0..4000
inline constexpr int kMaxSamples = 4000;

template <typename T>
using SegmentTable = std::array<T, kSegmentStorage>;
using PartTable = std::array<std::array<float, kPartStorage>, kSegmentStorage>;
using SampleTable = std::array<float, kSampleStorage>;

struct Model {
  // Run settings: 1 start time, 2 end time, 3 time step (s). Elements 4 and 5 exist, unread.
  std::array<float, 6> RunSetting{};
  int16_t XRMAX = 0;
  int16_t SegmentCount = 0;
  float ModelTime = 0;

  // Segment files.
  SegmentTable<int16_t> FittingCount{};
  SegmentTable<int16_t> PieceCount{};
  SegmentTable<int16_t> ReferencePiece{};
  PartTable PieceLength{};                // m
  PartTable PieceDiameter{};              // m
  PartTable PieceRoughness{};             // m
  PartTable FittingLossCoefficient{};     // dimensionless
  PartTable FittingDiameter{};            // m
  SegmentTable<float> InletElevation{};   // m
  SegmentTable<float> OutletElevation{};  // m
  SegmentTable<float> InletPressure{};    // Pa, gauge
  SegmentTable<float> OutletPressure{};   // Pa, gauge

  // Dialog, in SI units.
  float P100 = 0;                // Pa
  float PressureRiseTime = 0;    // s
  float P200 = 0;                // Pa
  float ValveClosingTime = 0;    // s
  float Gravity = 0;             // m/s²
  float Density = 0;             // kg/m³
  float KinematicViscosity = 0;  // m²/s
  float ElasticModulus = 0;      // Pa

  // Coefficients. FlowArea keeps the last segment's area for the run screen.
  SegmentTable<float> mu{};   // m²/s²
  SegmentTable<float> kws{};  // Pa per m³/s
  float FlowArea = 0;         // m²

  // Solver state.
  SegmentTable<float> SegmentFlow{};        // m³/s
  SegmentTable<float> StageFlow{};          // m³/s
  SegmentTable<float> FlowDerivative{};     // m³/s²
  SegmentTable<float> SegmentResistance{};  // s²/m⁵
  SegmentTable<float> FrictionHeadLoss{};   // m

  // Time series for the sampled monitoring points.
  int16_t SampleCount = 0;
  SampleTable SampleTime{};  // s
  SampleTable SampleQ1{};    // m³/s
  SampleTable SampleQ2{};
  SampleTable SampleQ3{};
  SampleTable SampleP1{};  // Pa
  SampleTable SampleP2{};
  SampleTable SampleP3{};

  // A study's closure law and supply history (study.h), owned by whoever runs the study; null
  // in the documented run: the instant closure at ValveClosingTime and the rise law to P100.
  const ValveLaw* Valve = nullptr;
  const TimeTable* SupplyHistory = nullptr;
};

}  // namespace pipesurge
