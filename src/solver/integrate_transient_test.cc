#include "solver/integrate_transient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "console/error.h"
#include "solver/kernels.h"
#include "solver/run_screen.h"
#include "solver/solver_fixture.h"
#include "textio/cp866_text.h"
#include "textio/free_form.h"
#include "textio/picture.h"

namespace solver {
namespace {

using pipesurge::Ext;
using textio::operator""_cp866;

// What a run looked like after each step; drawn on a run screen too, when it is given one.
class StepLog final : public RunObserver {
 public:
  struct Step {
    float end_time;
    float last_flow;
  };
  explicit StepLog(RunScreen* run_screen = nullptr) : run_screen_(run_screen) {}
  void AfterEvaluation(const pipesurge::Model& m) override {
    if (run_screen_ != nullptr) run_screen_->AfterEvaluation(m);
  }
  void AfterStep(const pipesurge::Model& m, float step_end_time) override {
    if (run_screen_ != nullptr) run_screen_->AfterStep(m, step_end_time);
    steps.push_back({step_end_time, m.SegmentFlow[m.SegmentCount]});
  }
  std::vector<Step> steps;

 private:
  RunScreen* run_screen_;
};

std::string Text(textio::NumberText text) { return text.str(); }

// The step loop's own end test, step by step.
RunLength StepByStep(float end_time, float time_step) {
  RunLength length;
  for (float time = 0;;) {
    const float next = NextModelTime(time, time_step);
    ++length.steps;
    if (RunEnds(next, end_time, time_step)) return length;
    if (next == time) {
      length.ends = false;
      length.stalls_at = time;
      return length;
    }
    time = next;
  }
}

// The count leaps over the steps that the rounding makes alike: it must land where the steps
// would, through ties that round to even, binades where a step rounds up or down to whole units
// of the time's last place, and the time where a step is lost.
TEST(CountStepsTest, CountsTheStepsOfTheLoopOrWhereItStalls) {
  const struct {
    float end_time;
    float time_step;
  } cases[] = {
      {static_cast<float>(10.1), static_cast<float>(0.0001)},  // the documented run
      {600, static_cast<float>(0.0001)},                       // a long study
      {700, 3 * 0x1p-15f},                                     // a step of 1.5 units in [512, 1024)
      {300, 5 * 0x1p-16f},                                     // a step of 2.5 units in [256, 512)
      {static_cast<float>(0.00005), static_cast<float>(0.0001)},  // one step past the end
      {1, 0.25f},
      {3000, static_cast<float>(0.0001)},  // lost from 2048 s on
      {static_cast<float>(10.1), 1e-12f},  // lost almost at once
      {1e9f, 1},
  };
  for (const auto& c : cases) {
    const RunLength expected = StepByStep(c.end_time, c.time_step);
    const RunLength counted = CountSteps(0, c.end_time, c.time_step);
    EXPECT_EQ(counted.ends, expected.ends) << c.end_time << " " << c.time_step;
    if (expected.ends) {
      EXPECT_EQ(counted.steps, expected.steps) << c.end_time << " " << c.time_step;
    } else {
      EXPECT_EQ(counted.stalls_at, expected.stalls_at) << c.end_time << " " << c.time_step;
    }
  }
  EXPECT_EQ(CountSteps(0, 3000, static_cast<float>(0.0001)).stalls_at, 2048);
}

TEST(IntegrateTransientTest, TheRunSettingsGiveTheirStepsFinalTimeAndSamples) {
  Pipeline p(2, static_cast<float>(10.1));
  StepLog log;
  IntegrateTransient(p.m, p.m.ModelTime, p.m.SegmentCount, &log);

  // The time is a float advanced by repeated addition: it lags behind the step count.
  EXPECT_EQ(log.steps.size(), 100936u);
  EXPECT_EQ(CountSteps(0, p.m.RunSetting[2], p.m.RunSetting[3]).steps, log.steps.size());
  EXPECT_EQ(Text(textio::FormatPicture(p.m.ModelTime, "##.######")), "10.100038");
  EXPECT_EQ(Text(textio::FormatFree(p.m.ModelTime)), " 10.10003757476807 ");
  EXPECT_EQ(p.m.SampleCount, 1010);
  // A sample carries the start time of its step: sample 2 waits for the step that starts at
  // 0.0101 s, as the time after 100 additions is still just short of 0.01.
  EXPECT_EQ(p.m.SampleTime[1], 0.0f);
  EXPECT_EQ(Text(textio::FormatPicture(p.m.SampleTime[2], "#.####")), "0.0101");
  EXPECT_EQ(log.steps.back().end_time, p.m.ModelTime);
}

TEST(IntegrateTransientTest, AnEndTimeNotAfterTheStartStillMakesOneStep) {
  Pipeline p(3, 0.0f);
  console::Screen screen;
  RunScreen run_screen(screen, p.m.SegmentCount);
  StepLog log(&run_screen);
  IntegrateTransient(p.m, p.m.ModelTime, p.m.SegmentCount, &log);
  EXPECT_EQ(log.steps.size(), 1u);
  EXPECT_EQ(p.m.SampleCount, 1);
  EXPECT_EQ(p.m.ModelTime, static_cast<float>(0.0001));
  screen.Settle();  // as whoever shows the screen does
  EXPECT_EQ(screen.RowBytes(1).substr(29, 14), " T(c)=  0.0001");  // the step's end time
  // The pressure panel of the evaluations: the supply at P100 (no rise time), the outlet of
  // segment 3 at P200.
  EXPECT_EQ(screen.RowBytes(13).substr(49, 26), std::string("Давление Pa (кПа)=  500.00"_cp866));
  EXPECT_EQ(screen.RowBytes(14).substr(15, 7), "  100.0");
}

TEST(IntegrateTransientTest, SamplingStopsAt4000AndTheRunGoesOnToTheEnd) {
  Pipeline p(2, 41.0f);
  IntegrateTransient(p.m, p.m.ModelTime, p.m.SegmentCount);
  EXPECT_EQ(p.m.SampleCount, 4000);
  EXPECT_GT(p.m.SampleTime[4000], 39.9f);
  EXPECT_LT(p.m.SampleTime[4000], 40.1f);
  EXPECT_GT(p.m.ModelTime, 40.99f);
  EXPECT_EQ(p.m.SampleTime[0], 0.0f);  // index 0 is never written
}

TEST(IntegrateTransientTest, AStudysLongRunSpreadsItsSamplesOverTheWholeRun) {
  EXPECT_EQ(StepsPerSample(0, static_cast<float>(10.1), static_cast<float>(0.0001)), 100);
  Pipeline p(2, 45.0f);
  const int steps = StepsPerSample(0, 45.0f, p.m.RunSetting[3]);
  EXPECT_EQ(steps, 113);  // the fewest whole steps for 450000 steps in 4000 samples
  IntegrateTransient(p.m, p.m.ModelTime, p.m.SegmentCount, nullptr, steps);
  EXPECT_LE(p.m.SampleCount, 4000);
  EXPECT_GT(p.m.SampleTime[p.m.SampleCount], 44.98f);
}

TEST(IntegrateTransientTest, TheFlowThroughTheValveIsZeroFromClosingPlusAMillisecond) {
  Pipeline p = SurgingPipeline();
  console::Screen screen;
  RunScreen run_screen(screen, p.m.SegmentCount);
  StepLog log(&run_screen);
  IntegrateTransient(p.m, p.m.ModelTime, p.m.SegmentCount, &log);

  const Ext zero_from = Ext{p.m.ValveClosingTime} + 0.001;
  size_t closed_steps = 0;
  for (size_t s = 0; s < log.steps.size(); ++s) {
    if (zero_from <= log.steps[s].end_time) {
      if (closed_steps++ == 0) {
        ASSERT_GT(s, 0u);
        EXPECT_NE(log.steps[s - 1].last_flow, 0.0f) << "the step before still flows";
      }
      EXPECT_EQ(log.steps[s].last_flow, 0.0f) << "step " << s;
    }
  }
  EXPECT_GT(closed_steps, 100u);
  EXPECT_EQ(p.m.FittingLossCoefficient[10][1], 100000.0f);
  EXPECT_EQ(p.m.SampleQ3[p.m.SampleCount], 0.0f);
  screen.Settle();
  EXPECT_EQ(screen.RowBytes(11).substr(64, 7), "  0.000");  // segment 10 is not in the last cell
  EXPECT_EQ(screen.RowBytes(12).substr(24, 14), "  0.000  0.000");
}

// Physics, as a check that no factor or sign is lost: a uniform line at steady flow, the valve at
// its end closed. The surge at the valve is Joukowsky's rho·a·v0 with this model's wave speed
// a = sqrt(0.975·E/rho), and it comes back after the wave's round trips, 4·L/a.
class ValveInletLog final : public RunObserver {
 public:
  void AfterStep(const pipesurge::Model& m, float step_end_time) override {
    times.push_back(step_end_time);
    pressures.push_back(m.InletPressure[m.SegmentCount]);
  }
  std::vector<float> times, pressures;
};

TEST(IntegrateTransientTest, AValveClosureOnSteadyFlowGivesJoukowskysSurge) {
  const int n = 50;
  const double length = 50 * 20.0;
  Pipeline p(n, 3.3f);
  p.m.FittingCount[n] = 1;  // the valve, open
  p.m.FittingDiameter[n][1] = 0.2f;
  const double area = 0.2 * 0.2 * 3.1416 / 4, v0 = 1.0;
  const float flow = static_cast<float>(v0 * area);
  // Steady state: every segment's pressure drop carries its friction loss.
  for (int i = 1; i <= n; ++i) p.m.SegmentFlow[i] = p.m.StageFlow[i] = flow;
  p.FrictionLosses(0.0f);
  double pressure = 1e6;
  p.m.P100 = static_cast<float>(pressure);
  for (int i = 1; i <= n; ++i) {
    pressure -= 9.81 * 1000 * p.m.SegmentResistance[i] * flow * flow;
    p.m.OutletPressure[i] = static_cast<float>(pressure);
  }
  p.m.P200 = p.m.OutletPressure[n];
  const float closing = 0.1f;
  p.m.ValveClosingTime = closing;
  ValveInletLog log;
  IntegrateTransient(p.m, p.m.ModelTime, p.m.SegmentCount, &log);

  const double rho = 1000, e = 2.03e9;
  const double joukowsky = std::sqrt(rho * e / 0.975) * v0;
  const double a = std::sqrt(0.975 * e / rho);
  const double before = log.pressures[static_cast<size_t>(closing / 0.0001) - 5];
  // The first surge: the highest inlet pressure before the reflection from the supply is back.
  double first_peak = before;
  size_t first_rise = 0, second_rise = 0;
  bool fell_back = false;
  for (size_t s = 0; s < log.times.size(); ++s) {
    const double rise = log.pressures[s] - before;
    if (log.times[s] < closing + 2 * length / a) first_peak = std::max(first_peak, before + rise);
    if (first_rise == 0 && rise > joukowsky / 2) first_rise = s;
    if (first_rise != 0 && rise < -joukowsky / 2) fell_back = true;
    if (fell_back && second_rise == 0 && rise > joukowsky / 2) second_rise = s;
  }
  const double ratio = (first_peak - before) / joukowsky;
  EXPECT_GE(ratio, 0.95);
  EXPECT_LE(ratio, 1.15);
  ASSERT_NE(second_rise, 0u) << "the surge came back";
  const double round_trips = log.times[second_rise] - log.times[first_rise];
  EXPECT_NEAR(round_trips / (4 * length / a), 1.0, 0.1);  // 1.047 here: the rises are not sharp
}

TEST(IntegrateTransientTest, TheMiddleSegmentIsHalfTheCountRoundedToEven) {
  for (const auto& [n, middle] : {std::pair{100, 50}, {101, 50}, {103, 52}}) {
    Pipeline p(n, 0.0f);
    for (int i = 1; i <= n; ++i) p.m.OutletPressure[i] = static_cast<float>(100000 + i * 1000);
    p.m.P200 = p.m.OutletPressure[n];
    IntegrateTransient(p.m, p.m.ModelTime, p.m.SegmentCount);
    EXPECT_EQ(p.m.SampleP2[1], p.m.OutletPressure[middle]) << n;
    EXPECT_NE(p.m.SampleP2[1], p.m.OutletPressure[middle + 1]) << n;
    EXPECT_EQ(p.m.SampleP3[1], p.m.InletPressure[n]) << n;
  }
}

TEST(IntegrateTransientTest, ASegmentCountTheTablesCannotHoldIsRefused) {
  for (const int16_t n : {int16_t{0}, int16_t{302}, int16_t{-1}}) {
    Pipeline p(1);
    EXPECT_THROW(IntegrateTransient(p.m, p.m.ModelTime, n), console::Error) << n;
    p.m.SegmentCount = n;  // the count the evaluations use
    EXPECT_THROW(IntegrateTransient(p.m, p.m.ModelTime, int16_t{1}), console::Error) << n;
  }
  Pipeline widest(301);
  IntegrateTransient(widest.m, widest.m.ModelTime, widest.m.SegmentCount);
  EXPECT_EQ(widest.m.SampleCount, 1);
}

// Every kernel must give each segment the float of the step's extended expression, bit for bit:
// for flows and increments over many magnitudes and of both signs, and for the segments whose
// double cannot decide: a step that turns the flow round, nearly annuls it or starts it from 0,
// and increments that cancel one another; and the stage increments and stage flows of the plain
// scalar expressions. Segment counts of 20 to 36 put each kind of segment in every lane position
// and in the tail.
TEST(IntegrateTransientTest, EveryKernelComputesTheStepsFlowsAsTheScalarExpressionsDo) {
  RandomFloats rng(5);
  for (int pipeline = 0; pipeline < 400; ++pipeline) {
    const int n = 20 + pipeline % 17;
    Pipeline p(n);
    FlowIncrements k;
    for (int i = 1; i <= n; ++i) {
      const float scale = rng.LogUniform(1e-7, 10);
      for (Increments* stage : {&k.k1, &k.k2, &k.k3, &k.k4}) {
        (*stage)[i] = rng.EitherSign(scale * rng.LogUniform(1e-4, 1));
      }
      const float increment =
          static_cast<float>(double{k.k1[i]} * kStageWeight1 + double{k.k2[i]} * kStageWeight2 +
                             double{k.k3[i]} * kStageWeight3 + double{k.k4[i]} * kStageWeight4);
      switch (rng() % 6) {
        case 0: {  // the step annuls the flow, or nearly
          const int step = static_cast<int>(rng() % 3);
          p.m.SegmentFlow[i] = -(
              step == 1 ? increment : std::nextafter(increment, step == 0 ? 0.0f : 2 * increment));
          break;
        }
        case 1:  // the flow starts from 0, or the step turns it round
          p.m.SegmentFlow[i] = rng() % 2 ? 0.0f : -increment * 0.5f;
          break;
        case 2:  // increments that cancel one another: at rest, or nearly
          k.k2[i] = -k.k1[i];
          k.k3[i] = k.k2[i];
          k.k4[i] = rng() % 2 ? k.k1[i] : std::nextafter(k.k1[i], 0.0f);
          p.m.SegmentFlow[i] = rng() % 2 ? 0.0f : rng.EitherSign(rng.LogUniform(1e-3, 10));
          break;
        default:
          p.m.SegmentFlow[i] = rng.EitherSign(rng.LogUniform(1e-7, 10));
          break;
      }
    }
    // The stage increments and flows before: products and sums of two floats, below the normal
    // floats too.
    const float time_step = rng.LogUniform(1e-6, 1e-2);
    for (int i = 1; i <= n; ++i) p.m.FlowDerivative[i] = rng.EitherSign(rng.LogUniform(1e-42, 1e4));
    Increments increments{};
    pipesurge::SegmentTable<float> stage_flows{};
    for (int i = 1; i <= n; ++i) {
      increments[i] = static_cast<float>(double{p.m.FlowDerivative[i]} * time_step);
      stage_flows[i] = static_cast<float>(double{k.k1[i]} * 0.5 + p.m.SegmentFlow[i]);
    }
    pipesurge::SegmentTable<float> expected = p.m.SegmentFlow;
    for (int i = 1; i <= n; ++i) {
      expected[i] = AdvancedFlow(p.m.SegmentFlow[i], k.k1[i], k.k2[i], k.k3[i], k.k4[i]);
    }
    for (const Lanes lanes : RunnableLanes()) {
      Pipeline run(n);
      run.m = p.m;
      Increments taken{};
      KernelsOf(lanes).stage_increments(run.m, taken, time_step, n);
      KernelsOf(lanes).stage_flows(run.m, k.k1, 0.5, n);
      for (int i = 1; i <= n; ++i) {
        ASSERT_EQ(Bits(increments[i]), Bits(taken[i])) << LanesName(lanes) << ", segment " << i;
        ASSERT_EQ(Bits(stage_flows[i]), Bits(run.m.StageFlow[i]))
            << LanesName(lanes) << ", segment " << i;
      }
      KernelsOf(lanes).advance_flows(run.m, k, n);
      for (int i = 1; i <= n; ++i) {
        ASSERT_EQ(Bits(expected[i]), Bits(run.m.SegmentFlow[i]))
            << LanesName(lanes) << ", pipeline " << pipeline << ", segment " << i << ": "
            << expected[i] << " against " << run.m.SegmentFlow[i];
      }
    }
  }
}

}  // namespace
}  // namespace solver
