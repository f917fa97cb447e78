#include "study/envelope.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace study {
namespace {

struct Step {
  float t;
  float p1, p2;  // Pa at nodes 1 and 2
  float q1, q2;  // m³/s in segments 1 and 2
};

std::unique_ptr<Envelope> Follow(std::initializer_list<Step> steps) {
  auto model = std::make_unique<pipesurge::Model>();
  model->SegmentCount = 2;
  auto envelope = std::make_unique<Envelope>();
  for (const Step& s : steps) {
    model->OutletPressure[1] = s.p1;
    model->OutletPressure[2] = s.p2;
    model->SegmentFlow[1] = s.q1;
    model->SegmentFlow[2] = s.q2;
    envelope->AfterStep(*model, s.t);
  }
  return envelope;
}

TEST(EnvelopeTest, KeepsEachExtremeAndTheFirstTimeItWasReached) {
  const auto e = Follow({{0.1f, 100, 5, 0.01f, 0},
                         {0.2f, 300, 5, 0.03f, -0.02f},
                         {0.3f, 300, -7, -0.01f, 0},
                         {0.4f, 200, -7, 0.02f, 0.01f}});
  ASSERT_EQ(e->node_count(), 2);
  const NodeExtremes& n1 = e->node(1);
  EXPECT_EQ(n1.p_max, 300);
  EXPECT_EQ(n1.t_p_max, 0.2f);  // reached again at 0.3 s: the first time stays
  EXPECT_EQ(n1.p_min, 100);
  EXPECT_EQ(n1.t_p_min, 0.1f);  // the first step counts
  EXPECT_EQ(n1.q_max, 0.03f);
  EXPECT_EQ(n1.q_min, -0.01f);
  const NodeExtremes& n2 = e->node(2);
  EXPECT_EQ(n2.p_max, 5);
  EXPECT_EQ(n2.t_p_max, 0.1f);
  EXPECT_EQ(n2.p_min, -7);
  EXPECT_EQ(n2.t_p_min, 0.3f);
  EXPECT_EQ(n2.q_min, -0.02f);
}

TEST(EnvelopeTest, KeepsTheLastTimeAtTheLowestAndTheValveBeforeItCloses) {
  auto model = std::make_unique<pipesurge::Model>();
  model->SegmentCount = 3;
  model->ValveClosingTime = 0.25f;
  Envelope envelope;
  const struct {
    float t, p2, q3;  // node 2 is the valve's inlet
  } steps[] = {{0.1f, -95700, 0.05f}, {0.2f, -95700, 0.04f}, {0.3f, -95700, 0}, {0.4f, 50, 0}};
  for (const auto& s : steps) {
    model->OutletPressure[2] = s.p2;
    model->SegmentFlow[3] = s.q3;
    envelope.AfterStep(*model, s.t);
  }
  EXPECT_EQ(envelope.node(2).t_p_min, 0.1f);
  EXPECT_EQ(envelope.node(2).t_p_min_last, 0.3f);
  const BeforeClosing& before = envelope.before_closing();
  ASSERT_TRUE(before.seen);
  EXPECT_EQ(before.time, 0.2f);  // the step that ends before 0.25 s, not the one across it
  EXPECT_EQ(before.flow, 0.04f);
  EXPECT_EQ(before.inlet_pressure, -95700);
  EXPECT_EQ(envelope.last_step_end(), 0.4f);
}

}  // namespace
}  // namespace study
