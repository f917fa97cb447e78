// The network's steady state: reading and solving a grid of 1 000 junctions and about 2 000
// pipes fed from two reservoirs, the size the network runs are meant for.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "network/inp_reader.h"
#include "network/steady_state.h"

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

}  // namespace

BENCHMARK_MAIN();
