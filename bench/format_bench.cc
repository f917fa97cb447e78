// Cost per call of the free form and of the pictures the run screen draws 505 times a step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "textio/free_form.h"
#include "textio/thousand_picture.h"

namespace {

using textio::Ext;

// Enough to keep the branch predictor from learning them; a power of two, so that stepping
// through them costs no division.
constexpr size_t kValueCount = 4096;

// Flows in l/s as the progress screen forms them: 1000 × a float flow in m³/s, mostly a few
// hundred l/s, some near zero, some reversed.
std::vector<Ext> FlowsInLitres() {
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Ext> values;
  for (size_t i = 0; i < kValueCount; ++i) {
    const double magnitude = 1e-6 * std::pow(5e5, unit(rng));  // 1e-6 .. 0.5 m³/s
    const float flow = static_cast<float>(unit(rng) < 0.2 ? -magnitude : magnitude);
    values.push_back(Ext{flow} * 1000);
  }
  return values;
}

// Pressures in kPa as the pressure panel forms them: a float in Pa divided by 1000; a few of
// them beyond the picture (the overflow form).
std::vector<Ext> PressuresInKilopascals() {
  std::mt19937_64 rng(2);
  std::uniform_real_distribution<double> pa(-2e6, 8e6);
  std::vector<Ext> values;
  for (size_t i = 0; i < kValueCount; ++i) {
    const float pressure = static_cast<float>(i % 200 == 0 ? 1.2e8 : pa(rng));
    values.push_back(Ext{pressure} / 1000);
  }
  return values;
}

// Model times: the float time advanced by the step, sampled over the run.
std::vector<Ext> Times() {
  std::mt19937_64 rng(3);
  std::uniform_int_distribution<int> step(0, 101000);
  std::vector<Ext> values;
  for (size_t i = 0; i < kValueCount; ++i) {
    values.push_back(static_cast<float>(step(rng) * 0.0001));
  }
  return values;
}

template <const textio::Picture& kPicture>
void FormatPictureCase(benchmark::State& state, const std::vector<Ext>& values) {
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(textio::FormatPicture(values[i], kPicture));
    i = (i + 1) & (kValueCount - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

constexpr textio::Picture kFlowPicture("###.###");
constexpr textio::Picture kPressurePicture1("#####.#");
constexpr textio::Picture kPressurePicture2("#####.##");
constexpr textio::Picture kTimePicture("##.####");

void BM_PictureFlow(benchmark::State& state) {
  static const std::vector<Ext> values = FlowsInLitres();
  FormatPictureCase<kFlowPicture>(state, values);
}
void BM_PicturePressure1(benchmark::State& state) {
  static const std::vector<Ext> values = PressuresInKilopascals();
  FormatPictureCase<kPressurePicture1>(state, values);
}
void BM_PicturePressure2(benchmark::State& state) {
  static const std::vector<Ext> values = PressuresInKilopascals();
  FormatPictureCase<kPressurePicture2>(state, values);
}
void BM_PictureTime(benchmark::State& state) {
  static const std::vector<Ext> values = Times();
  FormatPictureCase<kTimePicture>(state, values);
}

// The free form of the same kinds of values, mixed.
void BM_FreeForm(benchmark::State& state) {
  static const std::vector<Ext> values = [] {
    std::vector<Ext> all = FlowsInLitres();
    const std::vector<Ext> pressures = PressuresInKilopascals();
    const std::vector<Ext> times = Times();
    all.insert(all.end(), pressures.begin(), pressures.end());
    all.insert(all.end(), times.begin(), times.end());
    std::shuffle(all.begin(), all.end(), std::mt19937_64(4));
    all.resize(kValueCount);
    return all;
  }();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(textio::FormatFree(values[i]));
    i = (i + 1) & (kValueCount - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

// The screens' shortcuts from the float itself: flows in m³/s shown in l/s, pressures in Pa
// shown in kPa.
void BM_ThousandfoldFlow(benchmark::State& state) {
  static const std::vector<float> values = [] {
    std::vector<float> floats;
    for (const Ext v : FlowsInLitres()) floats.push_back(static_cast<float>(v / 1000));
    return floats;
  }();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(textio::FormatThousandfold(values[i], kFlowPicture));
    i = (i + 1) & (kValueCount - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
void BM_ThousandthPressure(benchmark::State& state) {
  static const std::vector<float> values = [] {
    std::vector<float> floats;
    for (const Ext v : PressuresInKilopascals()) floats.push_back(static_cast<float>(v * 1000));
    return floats;
  }();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(textio::FormatThousandth(values[i], kPressurePicture1));
    i = (i + 1) & (kValueCount - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ThousandfoldFlow);
BENCHMARK(BM_ThousandthPressure);
BENCHMARK(BM_PictureFlow);
BENCHMARK(BM_PicturePressure1);
BENCHMARK(BM_PicturePressure2);
BENCHMARK(BM_PictureTime);
BENCHMARK(BM_FreeForm);

}  // namespace

BENCHMARK_MAIN();
