#include "batch/study_line.h"

#include <gtest/gtest.h>

#include <memory>

namespace batch {
namespace {

TEST(StudyLineTest, TheFinalStateRowsAreEveryRowOrThreeHundredAndOneSpreadToTheValve) {
  struct Case {
    int rows;
    size_t kept;
    int first, second, last;
  };
  const Case cases[] = {
      {1, 1, 1, 1, 1},
      {2, 2, 1, 2, 2},
      {100, 100, 1, 2, 100},
      {301, 301, 1, 2, 301},
      {302, 301, 2, 3, 302},
      {1000, 301, 4, 7, 1000},
      {100000, 301, 333, 665, 100000},
  };
  for (const Case& c : cases) {
    const std::vector<int> rows = FinalStateRows(c.rows);
    ASSERT_EQ(rows.size(), c.kept) << c.rows;
    EXPECT_EQ(rows.front(), c.first) << c.rows;
    EXPECT_EQ(rows[rows.size() > 1 ? 1 : 0], c.second) << c.rows;
    EXPECT_EQ(rows.back(), c.last) << c.rows;
    // In order, none twice, no two further apart than an even spread allows.
    for (size_t k = 1; k < rows.size(); ++k) {
      EXPECT_GT(rows[k], rows[k - 1]) << c.rows;
      EXPECT_LE(rows[k] - rows[k - 1], (c.rows + 300) / 301) << c.rows;
    }
  }
}

TEST(StudyLineTest, ASegmentGoesIntoTheModelAndBackValueForValue) {
  auto m = std::make_unique<pipesurge::Model>();
  m->SegmentCount = 1;
  m->PieceCount[1] = 5;
  m->FittingCount[1] = 5;
  m->ReferencePiece[1] = 3;
  for (int k = 1; k <= pipesurge::kMaxPartsPerSegment; ++k) {
    m->PieceLength[1][k] = 1.1f * k;
    m->PieceDiameter[1][k] = 0.2f + 0.01f * k;
    m->PieceRoughness[1][k] = 1e-4f * k;
    m->FittingLossCoefficient[1][k] = 0.3f * k;
    m->FittingDiameter[1][k] = 0.19f + 0.001f * k;
  }
  m->InletElevation[1] = 12.5f;
  m->OutletElevation[1] = -3.25f;
  m->InletPressure[1] = 1.5e5f;
  m->OutletPressure[1] = 7e4f;
  const StudyLine line = LineOfSegments(*m);
  ASSERT_EQ(line.count(), 1);
  StoreSegment(line.segments[0], *m, 7);
  EXPECT_EQ(m->PieceCount[7], 5);
  EXPECT_EQ(m->FittingCount[7], 5);
  EXPECT_EQ(m->ReferencePiece[7], 3);
  for (int k = 1; k <= pipesurge::kMaxPartsPerSegment; ++k) {
    EXPECT_EQ(m->PieceLength[7][k], m->PieceLength[1][k]);
    EXPECT_EQ(m->PieceDiameter[7][k], m->PieceDiameter[1][k]);
    EXPECT_EQ(m->PieceRoughness[7][k], m->PieceRoughness[1][k]);
    EXPECT_EQ(m->FittingLossCoefficient[7][k], m->FittingLossCoefficient[1][k]);
    EXPECT_EQ(m->FittingDiameter[7][k], m->FittingDiameter[1][k]);
  }
  EXPECT_EQ(m->InletElevation[7], 12.5f);
  EXPECT_EQ(m->OutletElevation[7], -3.25f);
  EXPECT_EQ(m->InletPressure[7], 1.5e5f);
  EXPECT_EQ(m->OutletPressure[7], 7e4f);
}

TEST(StudyLineTest, ALongLineKeepsItsFinalStateRowsInTheModelWithTheValvesLast) {
  StudyLine line;
  for (int row = 1; row <= 1000; ++row) {
    LineSegment segment;
    segment.piece_count = 1;
    segment.fitting_count = row == 1000 ? 1 : 0;
    segment.outlet_pressure = static_cast<float>(row);  // which row it is
    line.segments.push_back(segment);
  }
  auto m = std::make_unique<pipesurge::Model>();
  StoreFinalStateRows(line, *m);
  ASSERT_EQ(m->SegmentCount, 301);
  EXPECT_EQ(m->OutletPressure[1], 4);
  EXPECT_EQ(m->OutletPressure[301], 1000);
  EXPECT_EQ(m->FittingCount[301], 1);
}

}  // namespace
}  // namespace batch
