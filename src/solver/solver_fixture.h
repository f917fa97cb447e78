// A pipeline for the solver tests, built in a few lines: level segments of one piece each,
// water, the coefficients worked out by the driver as before a run.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>

#include "driver/segment_coefficients.h"
#include "model/model.h"
#include "solver/friction_losses.h"

namespace solver {

struct Pipeline {
  std::unique_ptr<pipesurge::Model> model = std::make_unique<pipesurge::Model>();
  pipesurge::Model& m = *model;

  // n segments of one piece of `length` m, bore `diameter`, roughness 0.1 mm; at rest at
  // `pressure` Pa; run settings 0 .. end_time with the step 0.0001 s.
  explicit Pipeline(int n, float end_time = 0.0f, float length = 20, float diameter = 0.2f,
                    float pressure = 100000) {
    m.RunSetting[1] = 0;
    m.RunSetting[2] = end_time;
    m.RunSetting[3] = static_cast<float>(0.0001);
    m.XRMAX = static_cast<int16_t>(n);
    m.SegmentCount = static_cast<int16_t>(n);
    for (int i = 1; i <= n; ++i) {
      m.PieceCount[i] = 1;
      m.ReferencePiece[i] = 1;
      m.PieceLength[i][1] = length;
      m.PieceDiameter[i][1] = diameter;
      m.PieceRoughness[i][1] = static_cast<float>(0.0001);
      m.InletPressure[i] = pressure;
      m.OutletPressure[i] = pressure;
    }
    m.P100 = 500000;
    m.PressureRiseTime = 0;
    m.P200 = pressure;
    m.ValveClosingTime = 1000;
    m.Gravity = static_cast<float>(9.81);
    m.Density = 1000;
    m.KinematicViscosity = static_cast<float>(1e-6);
    m.ElasticModulus = static_cast<float>(2.03e9);
    DeriveCoefficients();
  }

  void DeriveCoefficients() { driver::DeriveSegmentCoefficients(m); }

  // The resistances for the stage flows at stage_time, the tables prepared for this one call.
  void FrictionLosses(float stage_time) {
    FrictionWork work;
    solver::FrictionLosses(m, *PrepareFrictionTables(m, m.SegmentCount), work, stage_time);
  }
};

// A float's bits: two floats that must be the same, -0 and +0 apart, compare by these.
inline uint32_t Bits(float x) { return std::bit_cast<uint32_t>(x); }

// Random values for the kernels' tests, over many magnitudes.
class RandomFloats {
 public:
  explicit RandomFloats(uint64_t seed) : rng_(seed) {}
  uint64_t operator()() { return rng_(); }
  // A float whose logarithm is uniform between those of low and high.
  float LogUniform(double low, double high) {
    return static_cast<float>(low *
                              std::pow(high / low, std::uniform_real_distribution<>(0, 1)(rng_)));
  }
  float EitherSign(float x) { return rng_() % 2 ? x : -x; }

 private:
  std::mt19937_64 rng_;
};

// Ten segments of 2 m whose valve shuts at 50 ms, run to 70 ms: the supply's wave reaches the
// valve in 15 ms, and flows and pressures change from step to step.
inline Pipeline SurgingPipeline() {
  Pipeline p(10, 0.07f, 2.0f);
  p.m.ValveClosingTime = 0.05f;
  p.m.FittingCount[10] = 1;
  p.m.FittingLossCoefficient[10][1] = 0.2f;
  p.m.FittingDiameter[10][1] = 0.2f;
  return p;
}

}  // namespace solver
