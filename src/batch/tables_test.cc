#include "batch/tables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace batch {
namespace {

TEST(SweepRowTest, ParametersAreWhatTheDialogReadsAndResultsAreEmptyForAFailure) {
  const Answers answers = {"800", "6", "", "7.3", "1000abc", "0.01", "1E39"};
  const std::string row = SweepRow("close=7.3", "плотность, ноль", answers, nullptr);
  EXPECT_EQ(row, "close=7.3,\"плотность, ноль\",800,6,0,7.3,1000,0.01,,,,,,,,,,,,,,,,\n");
  // As many fields as the header has.
  const std::string plain = SweepRow("x", "failed", answers, nullptr);
  const std::string header = SweepHeader();
  EXPECT_EQ(std::count(plain.begin(), plain.end(), ','),
            std::count(header.begin(), header.end(), ','));
}

TEST(SweepRowTest, SummaryTakesTheSampledPointsOfTheEnvelope) {
  // Node i has p_max = i kPa, p_min = -i kPa: each column shows which node it came from.
  auto model = std::make_unique<pipesurge::Model>();
  model->SegmentCount = 100;
  for (int i = 1; i <= 100; ++i) model->OutletPressure[i] = 1000.0f * i;
  study::Envelope envelope;
  envelope.AfterStep(*model, 0.1f);
  for (int i = 1; i <= 100; ++i) model->OutletPressure[i] = -1000.0f * i;
  model->SegmentFlow[1] = 0.05f;
  envelope.AfterStep(*model, 0.2f);

  study::RunFigures figures;
  figures.floor.nodes = {2, 3};
  figures.rating = study::RatingCheck{1.6e6, {}, 12345.6};
  const RunSummary s = Summarize(envelope, *model, figures);
  const std::string row = SweepRow("x", "ok", {"1", "2", "3", "4", "5", "6", "7"}, &s);
  // The warnings after the results: one warning, two floored nodes, the margin in kPa.
  EXPECT_EQ(row, "x,ok,1,2,3,4,5,6,7,1,-1,50,-50,99,-99,100,-100,50,1,2,0,0,0,12.3456\n");
}

TEST(EnvelopeCsvTest, NodesGainChainageElevationAndHeads) {
  auto model = std::make_unique<pipesurge::Model>();
  model->SegmentCount = 2;
  model->Density = 1000;
  model->Gravity = 9.81f;
  model->PieceCount = {0, 2, 1};
  model->PieceLength[1] = {0, 0.5f, 19.5f};
  model->PieceLength[2] = {0, 30};
  model->OutletElevation = {0, 146.5f, 140};
  model->OutletPressure[1] = 3359592.0f;
  model->OutletPressure[2] = -95700;
  model->SegmentFlow = {0, 0.0608f, -1e-9f};
  study::Envelope envelope;
  envelope.AfterStep(*model, 0.0001f);
  // Heads z + p / (ρ·g): 146.5 + 3359592 / 9810.0004 = 488.96604; 140 − 95700 / 9810.0004 =
  // 130.24465
  EXPECT_EQ(EnvelopeCsv(envelope, *model),
            "node,p_max_kPa,t_p_max_s,p_min_kPa,t_p_min_s,q_max_l_s,q_min_l_s,"
            "chainage_m,elevation_m,head_max_m,head_min_m\n"
            "1,3359.592,1e-04,3359.592,1e-04,60.8,60.8,20,146.5,488.96603,488.96603\n"
            "2,-95.7,1e-04,-95.7,1e-04,-1e-06,-1e-06,50,140,130.24464,130.24464\n");
}

}  // namespace
}  // namespace batch
