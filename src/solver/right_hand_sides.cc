// Right-hand sides.
#include "solver/right_hand_sides.h"

#include <cmath>

#include "model/extended.h"
#include "solver/kernels.h"

namespace solver {
namespace {

using pipesurge::Ext;
using pipesurge::Model;

}  // namespace

float SupplyPressure(const Model& m, float stage_time) {
  if (m.SupplyHistory != nullptr) return static_cast<float>(m.SupplyHistory->At(stage_time));
  // The rise law divides by the rise time, which is 0 for an immediate jump.
  if (m.PressureRiseTime == 0) return m.P100;
  if (m.PressureRiseTime >= stage_time) {
    return static_cast<float>(Ext{stage_time} * (Ext{m.P100} / m.PressureRiseTime));
  }
  return m.P100;
}

void RightHandSides(Model& m, float stage_time, Lanes lanes) {
  const int n = m.SegmentCount;
  const float* const q = m.StageFlow.data();

  m.InletPressure[1] = SupplyPressure(m, stage_time);
  m.OutletPressure[n] = m.P200;

  // Node 1 has no floor: it is the first node behind the supply.
  m.OutletPressure[1] = AdvancedNodePressure(m.OutletPressure[1], q[1], q[2], m.kws[1]);
  m.InletPressure[2] = m.OutletPressure[1];
  KernelsOf(lanes).inner_node_pressures(m);

  // The head P/(g·ρ) of a node enters the equations of both its segments: the inlet pressure of
  // segment i + 1 is the outlet pressure of segment i, the same float, so the same extended
  // quotient. Each is formed once; x87 divisions are the slowest part of this procedure.
  const Ext specific_weight = Ext{m.Gravity} * m.Density;  // g·ρ
  Ext inlet_head = Ext{m.InletPressure[1]} / specific_weight;
  for (int i = 1; i <= n; ++i) {
    const Ext outlet_head = Ext{m.OutletPressure[i]} / specific_weight;
    m.FrictionHeadLoss[i] = static_cast<float>((Ext{q[i]} * m.SegmentResistance[i]) * fabsl(q[i]));
    m.FlowDerivative[i] =
        static_cast<float>((inlet_head - (Ext{m.OutletElevation[i]} - m.InletElevation[i]) -
                            m.FrictionHeadLoss[i] - outlet_head) *
                           m.mu[i]);
    inlet_head = outlet_head;
  }
}

}  // namespace solver
