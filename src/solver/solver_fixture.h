// A pipeline for the solver tests, built in a few lines: level segments of one piece each,
// water, the coefficients worked out as the driver does before a run.
#pragma once

#include <memory>

#include "model/extended.h"
#include "model/model.h"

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

  // mu = 0.975 g A / L and kws = h E / (4 A L), A = d·d·3.14/4 of the reference piece.
  void DeriveCoefficients() {
    using pipesurge::Ext;
    for (int i = 1; i <= m.SegmentCount; ++i) {
      const float d = m.PieceDiameter[i][m.ReferencePiece[i]];
      float length = 0;
      for (int k = 1; k <= m.PieceCount[i]; ++k) {
        length = static_cast<float>(Ext{length} + m.PieceLength[i][k]);
      }
      m.FlowArea = static_cast<float>(Ext{d} * d * 3.14 / 4.0);
      m.mu[i] = static_cast<float>(Ext{m.Gravity} * 0.975 * m.FlowArea / length);
      m.kws[i] = static_cast<float>((Ext{m.RunSetting[3]} * m.ElasticModulus) /
                                    (Ext{m.FlowArea} * 4.0 * length));
    }
  }
};

}  // namespace solver
