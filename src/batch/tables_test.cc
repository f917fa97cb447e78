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
  EXPECT_EQ(row, "close=7.3,\"плотность, ноль\",800,6,0,7.3,1000,0.01,,,,,,,,,,\n");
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
  Envelope envelope;
  envelope.AfterStep(*model, 0.1f);
  for (int i = 1; i <= 100; ++i) model->OutletPressure[i] = -1000.0f * i;
  model->SegmentFlow[1] = 0.05f;
  envelope.AfterStep(*model, 0.2f);

  const RunSummary s = Summarize(envelope, *model);
  const std::string row = SweepRow("x", "ok", {"1", "2", "3", "4", "5", "6", "7"}, &s);
  EXPECT_EQ(row, "x,ok,1,2,3,4,5,6,7,1,-1,50,-50,99,-99,100,-100,50\n");
}

}  // namespace
}  // namespace batch
