// The steady start.
#include "solver/steady_start.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "console/error.h"
#include "solver/friction_losses.h"
#include "solver/right_hand_sides.h"

namespace solver {
namespace {

using pipesurge::Model;

// Flows beyond this (m³/s) are no pipeline's: a balance not found below it is none at all.
constexpr double kLargestFlow = 1000.0;
constexpr double kFirstTrialFlow = 0.001;  // m³/s
constexpr int kBisections = 200;
// Inner nodes cannot fall below this gauge pressure (as in the right-hand sides), Pa.
constexpr double kLeastNodePressure = -95700;

std::string Shown(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

class HeadBalance {
 public:
  HeadBalance(Model& m, float supply) : m_(m), supply_(supply) {}

  // The head left over at flow q after the losses: positive means the line carries more.
  double operator()(double q) {
    const int n = m_.SegmentCount;
    for (int i = 1; i <= n; ++i) m_.StageFlow[i] = static_cast<float>(q);
    FrictionLosses(m_, *tables_, *work_, 0);
    double head = (double{supply_} - m_.P200) / SpecificWeight();
    const double qq = double{m_.StageFlow[1]} * std::fabs(m_.StageFlow[1]);
    for (int i = 1; i <= n; ++i) {
      head -= double{m_.OutletElevation[i]} - m_.InletElevation[i] + m_.SegmentResistance[i] * qq;
    }
    return head;
  }

  double SpecificWeight() const { return double{m_.Gravity} * m_.Density; }

 private:
  Model& m_;
  float supply_;
  std::unique_ptr<FrictionTables> tables_ = PrepareFrictionTables(m_, m_.SegmentCount);
  std::unique_ptr<FrictionWork> work_ = std::make_unique<FrictionWork>();
};

}  // namespace

void StartFromSteadyFlow(Model& m) {
  const int n = m.SegmentCount;
  const float supply = SupplyPressure(m, 0);
  HeadBalance balance(m, supply);
  const double at_rest = balance(0);
  const double sign = at_rest >= 0 ? 1 : -1;  // the flow goes the way the head drives it
  double low = 0;
  double high = kFirstTrialFlow;
  while (sign * balance(sign * high) > 0) {
    low = high;
    high *= 2;
    if (high > kLargestFlow) {
      throw console::Error("стационарный режим: нет расхода до " + Shown(kLargestFlow) +
                           " м³/с, при котором потери уравновесили бы напор");
    }
  }
  for (int k = 0; k < kBisections && high - low > 1e-12 * high; ++k) {
    const double middle = (low + high) / 2;
    (sign * balance(sign * middle) > 0 ? low : high) = middle;
  }
  const double q = sign * (low + high) / 2;
  balance(q);  // the resistances at the flow found

  const double specific_weight = balance.SpecificWeight();
  m.InletPressure[1] = supply;
  for (int i = 1; i <= n; ++i) {
    m.SegmentFlow[i] = m.StageFlow[i];
    const double loss = double{m.SegmentResistance[i]} * m.StageFlow[i] * std::fabs(m.StageFlow[i]);
    const double outlet = m.InletPressure[i] - specific_weight * (double{m.OutletElevation[i]} -
                                                                  m.InletElevation[i] + loss);
    if (i < n && outlet < kLeastNodePressure) {
      throw console::Error("стационарный режим невозможен: давление в узле " + std::to_string(i) +
                           " было бы " + Shown(outlet / 1000) + " кПа, ниже " +
                           Shown(kLeastNodePressure / 1000) + " кПа");
    }
    m.OutletPressure[i] = i < n ? static_cast<float>(outlet) : m.P200;
    if (i < n) m.InletPressure[i + 1] = m.OutletPressure[i];
  }
}

}  // namespace solver
