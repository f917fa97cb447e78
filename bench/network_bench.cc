// The network's steady state: reading and solving a grid of 1 000 junctions and about 2 000
// pipes fed from two reservoirs, the size the network runs are meant for; and the transient of
// a grid of 1 000 pipes over 60 s from its steady state, with a valve's closure, in
// section-updates per second (moc_bench measures a single line's).
#include <benchmark/benchmark.h>

#include <cmath>
#include <sstream>
#include <string>

#include "moc/transient.h"
#include "network/inp_reader.h"
#include "network/steady_state.h"
#include "network/transient_network.h"

namespace {

// Junctions J<row·100 + column> on a grid of `rows` × `columns`, pipes along both directions of
// four diameters, the reservoirs at opposite corners.
std::string GridFile(int rows, int columns) {
  std::ostringstream text;
  text << "[OPTIONS]\nUNITS LPS\n[RESERVOIRS]\nR1 120\nR2 115\n[JUNCTIONS]\n";
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      text << 'J' << r * 100 + c << ' ' << (r * 7 + c * 3) % 20 << ' ' << 0.1 + (r + c) % 5 * 0.2
           << '\n';
    }
  }
  text << "[PIPES]\nS1 R1 J0 100 600 130\nS2 R2 J" << (rows - 1) * 100 + columns - 1
       << " 100 600 130\n";
  int pipe = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const int diameter = 150 + (r * c) % 4 * 50;
      const int node = r * 100 + c;
      if (c + 1 < columns) {
        text << 'P' << ++pipe << " J" << node << " J" << node + 1 << " 200 " << diameter
             << " 110\n";
      }
      if (r + 1 < rows) {
        text << 'P' << ++pipe << " J" << node << " J" << node + 100 << " 150 " << diameter
             << " 100\n";
      }
    }
  }
  return text.str();
}

void BM_ReadGrid(benchmark::State& state) {
  const std::string text = GridFile(20, 50);
  for (auto _ : state) benchmark::DoNotOptimize(network::ReadNetworkFile(text, "grid.inp"));
}
BENCHMARK(BM_ReadGrid)->Unit(benchmark::kMillisecond);

void BM_SteadyGrid(benchmark::State& state) {
  const network::NetworkModel model = network::ReadNetworkFile(GridFile(20, 50), "grid.inp");
  int iterations = 0;
  for (auto _ : state) {
    const network::SteadyState steady = network::SolveSteadyState(model);
    iterations = steady.iterations;
    benchmark::DoNotOptimize(steady.heads.data());
  }
  state.counters["pipes"] = static_cast<double>(model.links.size());
  state.counters["newton_steps"] = iterations;
}
BENCHMARK(BM_SteadyGrid)->Unit(benchmark::kMillisecond);

// A grid of 20 × 26 junctions, 1 000 pipes with the two feeds, a valve shut over 5 s before the
// second reservoir. Most of its sections are pipe ends, which a node's element solves.
std::string ValvedGridFile() {
  std::string text = GridFile(20, 26);
  const std::string corner = "J1925";
  const size_t feed = text.find("S2 R2 " + corner);
  text.replace(feed, 6 + corner.size(), "S2 VOUT " + corner);
  text += "[JUNCTIONS]\nVOUT 0 0\n[VALVES]\nV1 R2 VOUT 600 TCV 1\n";
  return text;
}

void BM_TransientGrid(benchmark::State& state) {
  const network::NetworkModel model = network::ReadNetworkFile(ValvedGridFile(), "grid.inp");
  const network::SteadyState steady = network::SolveSteadyState(model);
  network::TransientOptions options;
  options.events = {{network::TransientEvent::Kind::kValve, "V1", 1, 5, 0}};
  constexpr double kEnd = 60;
  int64_t sections = 0, steps = 0;
  size_t pipes = 0;
  for (auto _ : state) {
    network::TransientNetwork built = network::BuildTransientNetwork(model, steady, options);
    moc::GridSettings grid;
    grid.reaches = static_cast<int>(state.range(0));
    moc::Transient engine(std::move(built.network), grid);
    engine.Start(network::SteadyStartState(built, engine));
    engine.Run(kEnd);
    sections = engine.grid().section_count;
    steps = static_cast<int64_t>(std::llround(engine.time() / engine.grid().time_step));
    pipes = engine.network().pipes.size();
    benchmark::DoNotOptimize(engine.heads().data());
  }
  state.counters["pipes"] = static_cast<double>(pipes);
  state.counters["sections"] = static_cast<double>(sections);
  state.counters["steps"] = static_cast<double>(steps);
  state.counters["section_updates_per_s"] = benchmark::Counter(
      static_cast<double>(sections * steps), benchmark::Counter::kIsIterationInvariantRate);
}
// The argument: the reaches of the shortest pipe.
BENCHMARK(BM_TransientGrid)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
