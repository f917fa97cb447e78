// The segment coefficients.
#include "driver/segment_coefficients.h"

#include "textio/console_output.h"
#include "textio/free_form.h"

namespace driver {

using pipesurge::Ext;

float TotalLength(const pipesurge::Model& m, int i) {
  float total_length = 0;
  for (int k = 1; k <= m.PieceCount[i]; ++k) {
    total_length = static_cast<float>(Ext{total_length} + m.PieceLength[i][k]);
  }
  return total_length;
}

void DeriveSegmentCoefficients(pipesurge::Model& m, console::Console& console) {
  console::Screen& screen = console.screen();
  for (int i = 1; i <= m.SegmentCount; ++i) {
    const float reference_diameter = m.PieceDiameter[i][m.ReferencePiece[i]];
    // The area uses 3.14, not a closer value of pi: the results depend on it.
    m.FlowArea = static_cast<float>(Ext{reference_diameter} * reference_diameter * 3.14 / 4.0);
    const float total_length = TotalLength(m, i);
    // 0.975 g A / L: the momentum coefficient of the liquid column.
    m.mu[i] = static_cast<float>(Ext{m.Gravity} * 0.975 * m.FlowArea / total_length);
    // h E / (4 A L): the node capacity is the segment's volume; one evaluation carries a quarter
    // of a time step.
    m.kws[i] = static_cast<float>((Ext{m.RunSetting[3]} * m.ElasticModulus) /
                                  (Ext{m.FlowArea} * 4.0 * total_length));

    textio::PrintItem(screen, " mu=");
    textio::PrintItem(screen, textio::FormatFree(m.mu[i]));
    textio::PrintItem(screen, "kws=");
    textio::PrintItem(screen, textio::FormatFree(m.kws[i]));
    screen.LineEnd();
    console.Pause(0.01);
  }
  console.Pause(2);
}

}  // namespace driver
