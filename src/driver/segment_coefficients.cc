// The segment coefficients.
#include "driver/segment_coefficients.h"

#include "model/constants.h"
#include "model/extended.h"
#include "textio/console_output.h"
#include "textio/free_form.h"

namespace driver {

using pipesurge::Ext;
using pipesurge::kPi;

namespace {

// mu = 0.975·g·A/L: the momentum coefficient of the liquid column, g·A/L reduced by this factor.
// A double, as it stands: the results depend on it.
constexpr double kMomentumFactor = 0.975;

// Each evaluation carries a quarter of a time step into the node pressures.
constexpr double kEvaluationsPerStep = 4.0;

}  // namespace

float TotalLength(const pipesurge::Model& m, int i) {
  float total_length = 0;
  for (int k = 1; k <= m.PieceCount[i]; ++k) {
    total_length = static_cast<float>(Ext{total_length} + m.PieceLength[i][k]);
  }
  return total_length;
}

void DeriveSegmentCoefficients(pipesurge::Model& m, CoefficientObserver* observer) {
  for (int i = 1; i <= m.SegmentCount; ++i) {
    const float reference_diameter = m.PieceDiameter[i][m.ReferencePiece[i]];
    m.FlowArea = static_cast<float>(Ext{reference_diameter} * reference_diameter * kPi / 4.0);
    const float total_length = TotalLength(m, i);
    m.mu[i] = static_cast<float>(Ext{m.Gravity} * kMomentumFactor * m.FlowArea / total_length);
    // h E / (4 A L): the node capacity is the segment's volume.
    m.kws[i] = static_cast<float>((Ext{m.RunSetting[3]} * m.ElasticModulus) /
                                  (Ext{m.FlowArea} * kEvaluationsPerStep * total_length));
    if (observer != nullptr) observer->SegmentDerived(m, i);
  }
  if (observer != nullptr) observer->AllDerived();
}

void ShowSegmentCoefficients(console::Screen& screen, const pipesurge::Model& m, int i) {
  textio::PrintItem(screen, " mu=");
  textio::PrintItem(screen, textio::FormatFree(m.mu[i]));
  textio::PrintItem(screen, "kws=");
  textio::PrintItem(screen, textio::FormatFree(m.kws[i]));
  screen.LineEnd();
}

}  // namespace driver
