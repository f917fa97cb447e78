// What an engineer reads first of a run: the figures derived from the model and the envelope
// (wave speed, length and reflection time, the flow stopped by the valve, the surge beside the
// Joukowsky estimate, the extremes along the line) and the warnings (the vapour floor reached,
// node 1 below it, a valve that does not close in the run, a pipe rating exceeded). Computed once
// after the run, in double precision from the stored floats; they change nothing of the run.
#pragma once

#include <limits>
#include <optional>
#include <vector>

#include "model/model.h"
#include "study/envelope.h"
#include "study/line_envelope.h"

namespace study {

// The shut time of a valve law that never shuts.
inline constexpr double kNeverShut = std::numeric_limits<double>::infinity();

// Node i (the outlet of segment i) lies this far from the inlet: the piece lengths of segments
// 1 … i summed in order, m. Element 0 is the supply end, 0 m.
std::vector<double> NodeChainages(const pipesurge::Model& model);

// The head at an elevation, m: z + p / (ρ·g).
double Head(const pipesurge::Model& model, double elevation, double pressure);

struct PressureExtreme {
  float pressure = 0;  // Pa
  int node = 0;
  double chainage = 0;  // m
  float time = 0;       // s, first reached
};

struct ValveClosing {
  double flow = 0;             // m³/s through the valve at the end of the last open step
  double velocity = 0;         // m/s, that flow over the flow area of the last segment
  double joukowsky = 0;        // Pa, ρ·a·Δv, the whole velocity stopped
  double pressure_before = 0;  // Pa at the valve's inlet at that step
  double surge = 0;            // Pa, the highest pressure there over the run minus that
};

// Inner nodes whose pressure reached the floor, where the column separates.
struct FloorReached {
  std::vector<int> nodes;                     // in order
  double chainage_from = 0, chainage_to = 0;  // m
  float first_time = 0, last_time = 0;        // s, over all those nodes
};

struct RatingCheck {
  double rating = 0;             // Pa, the pipe's pressure class
  std::vector<int> nodes_above;  // whose highest pressure exceeds it, in order
  double margin = 0;             // Pa, rating minus the highest pressure: negative when exceeded
};

// The vapour cavities of a characteristics run (--cavitation dvcm): how many opened, and the
// largest of them.
struct CavityFigures {
  long long count = 0;
  double chainage = 0;                 // m, of the largest
  double most_volume = 0;              // m³
  double opened = 0;                   // s
  std::optional<double> collapsed;     // s; none while it is open at the end of the run
  double pressure_after_collapse = 0;  // Pa, after its collapse
  // At the node of a device in line: 0 its upstream side, 1 its downstream; −1 elsewhere.
  int side = -1;
};

struct RunFigures {
  double wave_speed = 0;       // m/s, √(0.975·E/ρ)
  double length = 0;           // m, the whole line
  double reflection_time = 0;  // s, 2L/a
  double valve_area = 0;       // m², the flow area of the last segment
  // None when the valve is shut from the first step on (no open flow to stop) or closes after
  // the run.
  std::optional<ValveClosing> closing;
  PressureExtreme highest, lowest;  // over every node and step
  // Warnings.
  FloorReached floor;
  std::optional<float> node1_below_floor;  // Pa, its lowest pressure when below the floor
  float node1_below_floor_time = 0;        // s, when it was first reached
  float closing_time = 0;                  // s, when the valve begins to close (ClosureStart)
  double shut_time = kNeverShut;           // s, when it is shut (ShutTime)
  bool valve_open_at_end = false;          // the closing time lies after the last step
  float run_end = 0;                       // s, the end of the last step
  std::optional<RatingCheck> rating;       // with a rating given
  std::optional<CavityFigures> cavities;   // with vapour cavities that opened

  // As the summary prints them: the cavities' are the largest and, of more than one, their count.
  int WarningCount() const;
};

// What the figures take of the line beyond its envelope, as the engine that ran sees it.
struct LineFacts {
  double wave_speed = 0;          // m/s
  double length = 0;              // m
  double reflection_time = 0;     // s, 2L/a
  double valve_area = 0;          // m², the bore in front of the valve
  double density = 0;             // kg/m³
  float closing_time = 0;         // s, when the valve begins to close (ClosureStart)
  double shut_time = kNeverShut;  // s, when it is shut (ShutTime)
};

// The lumped engine's: the wave speed √(0.975·E/ρ) of its coefficients over the whole line.
LineFacts LumpedLineFacts(const pipesurge::Model& model);

// rating in Pa, when the study gives one.
RunFigures ComputeRunFigures(const LineEnvelope& envelope, const LineFacts& line,
                             std::optional<double> rating);

// The lumped engine's run; the envelope must have followed it.
RunFigures ComputeRunFigures(const pipesurge::Model& model, const Envelope& envelope,
                             std::optional<double> rating);

}  // namespace study
