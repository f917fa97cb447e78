#include "reference_transient.h"

#include <cmath>
#include <vector>

namespace reference {
namespace {

using Ext = long double;
using pipesurge::Model;

// Stored reals are floats; a whole right-hand side is evaluated in the 80-bit format and rounded
// once, here, where it is stored.
float Store(Ext value) { return static_cast<float>(value); }

Ext FourthPower(Ext x) { return (x * x) * (x * x); }
Ext FourthRoot(Ext x) { return std::sqrt(std::sqrt(x)); }

}  // namespace

void FrictionLosses(Model& m, const float& stage_time) {
  const float c = Store(Ext{3.1416} / 4.0);
  const int n = m.SegmentCount;
  const float nu = m.KinematicViscosity;
  for (int i = 1; i <= n; ++i) {
    const float q = m.StageFlow[i];
    const float q_abs = std::fabs(q);
    const int r = m.ReferencePiece[i];
    const float d_ref = m.PieceDiameter[i][r];
    const float a_ref = Store(Ext{d_ref} * c * d_ref);
    float v_ref = Store(Ext{q_abs} / a_ref);
    if (v_ref < 0.0001) v_ref = Store(0.0001);
    // Velocity head at the reference section, m.
    const float h_ref = Store(Ext{v_ref} * v_ref / 19.61);

    // Distributed friction of the pieces: laminar, Blasius, then Altshul past the rough limit.
    float h_f = 0;
    for (int k = 1; k <= m.PieceCount[i]; ++k) {
      const float length = m.PieceLength[i][k];
      const float d = m.PieceDiameter[i][k];
      const float roughness = m.PieceRoughness[i][k];
      const float eps = Store(Ext{roughness} / d);
      const float re_lim = Store(Ext{d} / roughness * 20.0);
      float v = Store(Ext{q_abs} / (Ext{d} * d * c));
      if (v < 0.0001) v = Store(0.0001);
      float re = Store(Ext{d} * v / nu);
      if (re < 1.0) re = Store(1.0);
      float lambda = 0;
      if (re <= 2320) {
        lambda = Store(Ext{64} / re);
      } else if (re <= re_lim) {
        lambda = Store(Ext{0.316} / FourthRoot(Ext{re}));
      } else {
        lambda = Store(Ext{0.11} * FourthRoot(Ext{eps} + Ext{68} / re));
      }
      h_f = Store(Ext{h_f} + Ext{length} * lambda / d * FourthPower(Ext{d_ref} / d) * h_ref);
    }

    // Local losses of the fittings; the last fitting of the last segment is the gate valve.
    float h_m = 0;
    const int fittings = m.FittingCount[i];
    for (int j = 1; j <= fittings; ++j) {
      const float d = m.FittingDiameter[i][j];
      const float v = Store(Ext{q_abs} / (Ext{d} * d * c));
      float re = Store(Ext{d} * v / nu);
      if (re < 1.0) re = Store(1.0);
      if (m.ValveClosingTime <= stage_time && i == n) {
        m.FittingLossCoefficient[n][fittings] = Store(100000.0);
      }
      const float zeta = m.FittingLossCoefficient[i][j];
      h_m = Store(Ext{h_m} + FourthPower(Ext{d_ref} / d) * (Ext{150.0} / re + zeta) * h_ref);
    }

    const float h = Store(Ext{h_m} + h_f);
    const float zeta_ref = Store(Ext{h} / h_ref);
    m.SegmentResistance[i] =
        Store((Ext{zeta_ref} * 8.0) / (Ext{3.14} * 9.81 * 3.14 * FourthPower(Ext{d_ref})));
  }
}

void RightHandSides(Model& m, const float& stage_time) {
  const int n = m.SegmentCount;
  const float t = stage_time;

  // Supply law: a linear rise to P100 over the rise time. A rise time of 0 is a jump to P100 at
  // once (the rise formula would divide by it at t = 0).
  if (m.PressureRiseTime >= t && m.PressureRiseTime != 0) {
    m.InletPressure[1] = Store(Ext{t} * (Ext{m.P100} / m.PressureRiseTime));
  } else {
    m.InletPressure[1] = m.P100;
  }
  m.OutletPressure[n] = m.P200;

  // Mass balance of the nodes, in place; node 1 has no vapour floor, the inner nodes have.
  m.OutletPressure[1] =
      Store(Ext{m.OutletPressure[1]} - (Ext{m.StageFlow[2]} - m.StageFlow[1]) * m.kws[1]);
  m.InletPressure[2] = m.OutletPressure[1];
  for (int i = 2; i <= n - 1; ++i) {
    m.OutletPressure[i] =
        Store(Ext{m.OutletPressure[i]} - (Ext{m.StageFlow[i + 1]} - m.StageFlow[i]) * m.kws[i]);
    if (-95700 > m.OutletPressure[i]) m.OutletPressure[i] = -95700;
    m.InletPressure[i + 1] = m.OutletPressure[i];
  }

  // Momentum balance of each segment's liquid column, heads in metres.
  for (int i = 1; i <= n; ++i) {
    const float q = m.StageFlow[i];
    m.FrictionHeadLoss[i] = Store(Ext{q} * m.SegmentResistance[i] * std::fabs(q));
    const Ext g_rho = Ext{m.Gravity} * m.Density;
    m.FlowDerivative[i] =
        Store((Ext{m.InletPressure[i]} / g_rho - (Ext{m.OutletElevation[i]} - m.InletElevation[i]) -
               m.FrictionHeadLoss[i] - Ext{m.OutletPressure[i]} / g_rho) *
              m.mu[i]);
  }
}

void IntegrateTransient(Model& m, float& time, const int16_t& segment_count,
                        const EvaluationProbe& probe) {
  const int n = segment_count;
  std::vector<float> k1(pipesurge::kSegmentStorage), k2(k1), k3(k1), k4(k1);
  const int mid = static_cast<int>(std::nearbyint(static_cast<Ext>(n) / 2));
  float next_sample_time = 0;
  m.SampleCount = 0;
  const float w1 = static_cast<float>(1.0 / 6.0);
  const float w2 = static_cast<float>(2.0 / 6.0);
  const float w3 = static_cast<float>(2.0 / 6.0);
  const float w4 = static_cast<float>(1.0 / 6.0);
  time = m.RunSetting[1];
  const float end_time = m.RunSetting[2];
  const float step = m.RunSetting[3];

  float stage_time = 0;
  auto evaluate = [&](int stage, std::vector<float>& increment) {
    FrictionLosses(m, stage_time);
    RightHandSides(m, stage_time);
    if (probe) probe(m, stage, stage_time);
    for (int i = 1; i <= n; ++i) increment[i] = Store(Ext{m.FlowDerivative[i]} * step);
  };

  for (;;) {
    stage_time = time;
    for (int i = 1; i <= n; ++i) m.StageFlow[i] = m.SegmentFlow[i];
    evaluate(1, k1);

    stage_time = Store(Ext{step} * 0.5 + time);
    for (int i = 1; i <= n; ++i) m.StageFlow[i] = Store(Ext{k1[i]} * 0.5 + m.SegmentFlow[i]);
    evaluate(2, k2);

    stage_time = Store(Ext{step} * 0.5 + time);
    for (int i = 1; i <= n; ++i) m.StageFlow[i] = Store(Ext{k2[i]} * 0.5 + m.SegmentFlow[i]);
    evaluate(3, k3);

    stage_time = Store(Ext{step} + time);
    for (int i = 1; i <= n; ++i) m.StageFlow[i] = Store(Ext{k3[i]} + m.SegmentFlow[i]);
    evaluate(4, k4);

    for (int i = 1; i <= n; ++i) {
      m.SegmentFlow[i] = Store(Ext{k1[i]} * w1 + Ext{k2[i]} * w2 + Ext{k3[i]} * w3 +
                               Ext{k4[i]} * w4 + m.SegmentFlow[i]);
    }

    // The valve is shut: the end of the line carries no flow from here on.
    if (Ext{m.ValveClosingTime} + 0.001 <= stage_time) m.SegmentFlow[n] = 0.0f;

    if (next_sample_time <= time && m.SampleCount <= 3999) {
      next_sample_time = Store(Ext{step} * 100 + next_sample_time);
      m.SampleCount = static_cast<int16_t>(m.SampleCount + 1);
      const int s = m.SampleCount;
      m.SampleTime[s] = time;
      m.SampleQ1[s] = m.SegmentFlow[1];
      m.SampleQ2[s] = m.SegmentFlow[mid];
      m.SampleQ3[s] = m.SegmentFlow[n];
      m.SampleP1[s] = m.OutletPressure[1];
      m.SampleP2[s] = m.OutletPressure[mid];
      m.SampleP3[s] = m.InletPressure[n];
    }

    time = Store(Ext{step} + time);
    if (Ext{end_time} - Ext{step} * 0.01 < time) break;
  }
}

}  // namespace reference
