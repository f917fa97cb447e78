// The common time step and each pipe's reaches.
#include "moc/grid.h"

#include <algorithm>
#include <cmath>

#include "console/error.h"
#include "console/message_catalog.h"

namespace moc {

Grid MakeGrid(const Liquid& liquid, std::span<const Pipe> pipes, const GridSettings& settings) {
  if (settings.reaches < 1) {
    throw console::Error(console::LocalizedFormat(
        "the reaches of the shortest pipe must be 1 or more, not %d", settings.reaches));
  }
  Grid grid;
  grid.pipes.resize(pipes.size());
  double shortest_crossing = INFINITY;
  for (size_t p = 0; p < pipes.size(); ++p) {
    grid.pipes[p].wave_speed = WaveSpeed(liquid, pipes[p]);
    shortest_crossing = std::min(shortest_crossing, pipes[p].length / grid.pipes[p].wave_speed);
  }
  // The k-th trial step gives the soonest crossed pipe k·reaches reaches exactly; each trial
  // has more sections than the one before, so the search ends at the memory bound at the latest.
  size_t worst = 0;  // of the last trial that stayed within the bound
  for (int64_t k = 1;; ++k) {
    const double step = shortest_crossing / static_cast<double>(settings.reaches * k);
    int64_t sections = 0;
    double worst_deviation = 0;
    size_t worst_here = 0;
    for (size_t p = 0; p < pipes.size() && sections <= settings.most_sections; ++p) {
      PipeGrid& pipe = grid.pipes[p];
      const double crossing = pipes[p].length / pipe.wave_speed;
      const double reaches = std::max(1.0, std::round(crossing / step));
      pipe.reaches = static_cast<int>(std::min(reaches, 2e9));
      pipe.adjusted_wave_speed = pipes[p].length / (reaches * step);
      pipe.first_section = sections;
      sections += pipe.reaches + 1;
      const double deviation = std::fabs(pipe.Adjustment());
      if (deviation > worst_deviation) {
        worst_deviation = deviation;
        worst_here = p;
      }
    }
    if (sections > settings.most_sections) {
      if (k > 1) break;
      throw GridSizeError(
          console::LocalizedFormat("the grid needs more than %lld sections at the least",
                                   static_cast<long long>(settings.most_sections)));
    }
    worst = worst_here;
    if (worst_deviation <= settings.wave_speed_tolerance) {
      grid.time_step = step;
      grid.section_count = sections;
      return grid;
    }
  }
  throw PipeGridError(
      console::LocalizedFormat(
          "pipe %d (%g m, wave speed %g m/s): no grid of at most %lld sections cuts it into whole "
          "reaches within %g %% of its wave speed",
          static_cast<int>(worst) + 1, pipes[worst].length, grid.pipes[worst].wave_speed,
          static_cast<long long>(settings.most_sections), settings.wave_speed_tolerance * 100),
      static_cast<int>(worst));
}

}  // namespace moc
