// The stability bound of the step.
#include "solver/stable_step.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "console/error.h"
#include "solver/friction_losses.h"
#include "solver/steady_start.h"

namespace solver {
namespace {

// ω·h at which the scheme's amplification of one mode reaches 1, rounded down.
constexpr double kLargestStableFrequencyStep = 3.81;
// ω·h of the highest mode that keeps a closure's ringing to the default step's within 1 %: some
// 200 steps a period.
constexpr double kAccurateFrequencyStep = 0.03;
// λ·h on the negative real axis at which the amplification of a decay reaches −1, rounded down.
constexpr double kLargestStableDecayStep = 2.78;
constexpr double kLargestFlow = 1000;  // m³/s

double HighestSupplyPressure(const pipesurge::Model& m) {
  if (m.SupplyHistory == nullptr) return std::max(double{m.P100}, 0.0);
  double highest = 0;
  for (const double p : m.SupplyHistory->value) highest = std::max(highest, p);
  return highest;
}

// The largest flow of the run, m³/s (see FrictionStableStep).
double RunFlowBound(const pipesurge::Model& m) {
  const double supply = HighestSupplyPressure(m);
  auto probe = std::make_unique<pipesurge::Model>(m);
  probe->Valve = nullptr;
  probe->SupplyHistory = nullptr;
  probe->ValveClosingTime = std::numeric_limits<float>::infinity();
  probe->P100 = static_cast<float>(supply);
  probe->PressureRiseTime = 0;
  try {
    StartFromSteadyFlow(*probe);
    return std::fabs(double{probe->SegmentFlow[1]});
  } catch (const console::Error&) {
  }
  const int n = m.SegmentCount;
  double low = m.InletElevation[1], high = low, area = 0;
  for (int i = 1; i <= n; ++i) {
    low = std::min({low, double{m.InletElevation[i]}, double{m.OutletElevation[i]}});
    high = std::max({high, double{m.InletElevation[i]}, double{m.OutletElevation[i]}});
    const double d = m.PieceDiameter[i][m.ReferencePiece[i]];
    area = std::max(area, d * d * 0.785398);
  }
  const double density = m.Density;
  const double difference = std::fabs(supply - m.P200) + density * m.Gravity * (high - low);
  // Held where the steady start stops looking, so that the resistance stays within a real.
  return std::min(area * difference / (density * std::sqrt(m.ElasticModulus / density)),
                  kLargestFlow);
}

}  // namespace

double WaveStableStep(const pipesurge::Model& m) {
  const int n = m.SegmentCount;
  const double h = m.RunSetting[3];
  const double specific_weight = double{m.Gravity} * m.Density;
  auto inertance = [&](int i) { return m.mu[i] / specific_weight; };  // M_i
  auto capacity = [&](int i) { return 4.0 * m.kws[i] / h; };          // K_i
  double highest = 0;                                                 // ω_max²
  for (int i = 1; i <= n - 1; ++i) {
    double row = capacity(i) * (inertance(i) + inertance(i + 1));
    if (i > 1) row += std::sqrt(capacity(i) * capacity(i - 1)) * inertance(i);
    if (i < n - 1) row += std::sqrt(capacity(i) * capacity(i + 1)) * inertance(i + 1);
    highest = std::max(highest, row);
  }
  if (highest <= 0) return std::numeric_limits<double>::infinity();
  return kLargestStableFrequencyStep / std::sqrt(highest);
}

double FrictionStableStep(const pipesurge::Model& m) {
  const double flow = RunFlowBound(m);
  if (!(flow > 0)) return std::numeric_limits<double>::infinity();
  auto probe = std::make_unique<pipesurge::Model>(m);
  probe->Valve = nullptr;
  probe->ValveClosingTime = 0;  // shut at the stage of time 0: its highest loss
  for (int i = 1; i <= m.SegmentCount; ++i) probe->StageFlow[i] = static_cast<float>(flow);
  const auto tables = PrepareFrictionTables(*probe, probe->SegmentCount);
  const auto work = std::make_unique<FrictionWork>();
  FrictionLosses(*probe, *tables, *work, 0);
  double fastest = 0;  // the highest decay rate, 1/s
  for (int i = 1; i <= m.SegmentCount; ++i) {
    fastest = std::max(fastest, 2.0 * probe->mu[i] * probe->SegmentResistance[i] * flow);
  }
  if (!(fastest > 0)) return std::numeric_limits<double>::infinity();
  return kLargestStableDecayStep / fastest;
}

double LargestStableStep(const pipesurge::Model& m) {
  return std::min(WaveStableStep(m) * (kAccurateFrequencyStep / kLargestStableFrequencyStep),
                  FrictionStableStep(m));
}

}  // namespace solver
