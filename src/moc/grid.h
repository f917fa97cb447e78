// The grid: every pipe cut into reaches that a wave crosses in one common time step (Courant
// number 1). A pipe whose length is no whole number of such reaches gets the nearest whole
// number and its wave speed adjusted to fit, within a tolerance; the step is made smaller until
// every pipe fits.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "console/error.h"
#include "moc/liquid.h"
#include "moc/pipe.h"

namespace moc {

struct GridSettings {
  double wave_speed_tolerance = 0.01;  // the largest |a'/a − 1| of an adjusted wave speed
  int reaches = 1;                     // of the pipe that the wave crosses soonest: refines
  // A grid beyond this is refused: the engine keeps 60 bytes a section, so about 0.7 GB; unsteady
  // friction keeps 8 more (16 with cavities) and vapour cavities 40 more.
  int64_t most_sections = 12'000'000;
};

struct PipeGrid {
  int reaches = 0;
  double wave_speed = 0;           // m/s, the pipe's own
  double adjusted_wave_speed = 0;  // m/s, length / (reaches · time step)
  int64_t first_section = 0;       // sections first_section … first_section + reaches
  double Adjustment() const { return adjusted_wave_speed / wave_speed - 1; }
};

struct Grid {
  double time_step = 0;  // s
  std::vector<PipeGrid> pipes;
  int64_t section_count = 0;
};

// The refusal of a pipe that no grid fits, with the pipe (from 0), so that a caller that knows
// where its pipes come from can say so.
class PipeGridError : public console::Error {
 public:
  PipeGridError(const std::string& message, int pipe) : console::Error(message), pipe_(pipe) {}
  int pipe() const { return pipe_; }

 private:
  int pipe_;
};

// The refusal of a grid too large however the pipes are cut: the line and the settings ask for
// more sections than most_sections at the least.
class GridSizeError : public console::Error {
 public:
  using console::Error::Error;
};

// Throws PipeGridError naming the pipe that no grid within most_sections fits, GridSizeError
// for a grid too large however the pipes are cut.
Grid MakeGrid(const Liquid& liquid, std::span<const Pipe> pipes, const GridSettings& settings);

}  // namespace moc
