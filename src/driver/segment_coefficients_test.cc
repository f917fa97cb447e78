#include "driver/segment_coefficients.h"

#include <gtest/gtest.h>

#include "driver/driver_fixture.h"
#include "model/extended.h"

namespace driver {
namespace {

using pipesurge::Ext;

struct Coefficients : DriverFixture {
  Coefficients() {
    model->RunSetting[3] = static_cast<float>(0.0001);
    model->Gravity = static_cast<float>(9.81);
    model->ElasticModulus = 2030e6f;
  }
};

TEST(SegmentCoefficientsTest, OnePieceOf100MetresAndDn200) {
  Coefficients f;
  pipesurge::Model& m = *f.model;
  m.SegmentCount = 1;
  m.PieceCount[1] = 1;
  m.ReferencePiece[1] = 1;
  m.PieceLength[1][1] = 100;
  m.PieceDiameter[1][1] = 0.2f;
  DeriveSegmentCoefficients(m, &f.show);

  const float area = static_cast<float>(Ext{0.2f} * 0.2f * 3.14 / 4.0);
  EXPECT_EQ(m.FlowArea, area);
  EXPECT_EQ(m.mu[1], static_cast<float>(Ext{static_cast<float>(9.81)} * 0.975 * area / 100));
  EXPECT_EQ(m.kws[1], static_cast<float>((Ext{static_cast<float>(0.0001)} * 2030e6f) /
                                         (Ext{area} * 4.0 * 100)));
  // Values near the hand figures: A = 0.0314 m², mu = 0.0030 m²/s², kws = 16 162 Pa per m³/s.
  EXPECT_NEAR(m.FlowArea, 0.0314, 1e-6);
  EXPECT_NEAR(m.mu[1], 9.81 * 0.975 * 0.0314 / 100, 1e-8);
  EXPECT_NEAR(m.kws[1], 0.0001 * 2030e6 / (0.0314 * 4 * 100), 0.01);
}

TEST(SegmentCoefficientsTest, TheReferencePieceGivesTheAreaAndAllPiecesTheLength) {
  Coefficients f;
  pipesurge::Model& m = *f.model;
  m.SegmentCount = 2;
  for (int i = 1; i <= 2; ++i) {
    m.PieceCount[i] = 2;
    m.PieceLength[i][1] = 12.5f;
    m.PieceLength[i][2] = 7.5f;
    m.PieceDiameter[i][1] = 0.2f;
    m.PieceDiameter[i][2] = 0.15f;
  }
  m.ReferencePiece[1] = 1;
  m.ReferencePiece[2] = 2;
  DeriveSegmentCoefficients(m, &f.show);
  const float area2 = static_cast<float>(Ext{0.15f} * 0.15f * 3.14 / 4.0);
  EXPECT_EQ(m.FlowArea, area2);  // the last segment's
  EXPECT_EQ(m.mu[2], static_cast<float>(Ext{m.Gravity} * 0.975 * area2 / 20));
  EXPECT_GT(m.mu[1], m.mu[2]);
}

TEST(SegmentCoefficientsTest, PrintsOneLinePerSegmentAndPausesAfterEachAndAtTheEnd) {
  Coefficients f;
  pipesurge::Model& m = *f.model;
  m.SegmentCount = 3;
  for (int i = 1; i <= 3; ++i) {
    m.PieceCount[i] = 1;
    m.ReferencePiece[i] = 1;
    m.PieceLength[i][1] = 100;
    m.PieceDiameter[i][1] = 0.2f;
  }
  f.console.screen().Locate(10, 1);
  DeriveSegmentCoefficients(m, &f.show);
  EXPECT_EQ(f.Row(10), " mu= 3.003331832587719E-003 kws= 16162.4189453125");
  EXPECT_EQ(f.Row(12), f.Row(10));
  EXPECT_EQ(f.Row(13), "");
  ASSERT_EQ(f.clock.pauses.size(), 4u);
  EXPECT_EQ(f.clock.pauses[0], std::chrono::milliseconds(10));
  EXPECT_EQ(f.clock.pauses[3], std::chrono::seconds(2));
}

}  // namespace
}  // namespace driver
