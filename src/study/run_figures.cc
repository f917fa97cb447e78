// The derived figures and warnings of a run.
#include "study/run_figures.h"

#include <algorithm>
#include <cmath>

#include "model/constants.h"

namespace study {
namespace {

// The momentum factor of the coefficients: the wave speed the model's mu and kws give together.
constexpr double kWaveSpeedFactor = 0.975;

PressureExtreme At(const std::vector<double>& chainages, int node, float pressure, float time) {
  return {pressure, node, chainages[static_cast<size_t>(node) - 1], time};
}

}  // namespace

std::vector<double> NodeChainages(const pipesurge::Model& m) {
  std::vector<double> chainages(m.SegmentCount + 1, 0.0);
  double along = 0;
  for (int i = 1; i <= m.SegmentCount; ++i) {
    for (int k = 1; k <= m.PieceCount[i]; ++k) along += m.PieceLength[i][k];
    chainages[i] = along;
  }
  return chainages;
}

double Head(const pipesurge::Model& m, double elevation, double pressure) {
  return elevation + pressure / (double{m.Density} * m.Gravity);
}

int RunFigures::WarningCount() const {
  return !floor.nodes.empty() + node1_below_floor.has_value() + valve_open_at_end +
         (rating && !rating->nodes_above.empty()) + (cavities ? 1 + (cavities->count > 1) : 0);
}

LineFacts LumpedLineFacts(const pipesurge::Model& m) {
  LineFacts line;
  line.wave_speed = std::sqrt(kWaveSpeedFactor * m.ElasticModulus / m.Density);
  line.length = NodeChainages(m)[m.SegmentCount];
  line.reflection_time = 2 * line.length / line.wave_speed;
  const double d = m.PieceDiameter[m.SegmentCount][m.ReferencePiece[m.SegmentCount]];
  line.valve_area = d * d * pipesurge::kPi / 4;
  line.density = m.Density;
  line.closing_time = static_cast<float>(ClosureStart(m));
  line.shut_time = ShutTime(m);
  return line;
}

RunFigures ComputeRunFigures(const pipesurge::Model& m, const Envelope& envelope,
                             std::optional<double> rating) {
  return ComputeRunFigures(LumpedLineEnvelope(m, envelope), LumpedLineFacts(m), rating);
}

RunFigures ComputeRunFigures(const LineEnvelope& envelope, const LineFacts& line,
                             std::optional<double> rating) {
  const int n = envelope.node_count();
  const std::vector<double>& chainages = envelope.chainages;
  RunFigures f;
  f.wave_speed = line.wave_speed;
  f.length = line.length;
  f.reflection_time = line.reflection_time;
  f.valve_area = line.valve_area;
  f.run_end = envelope.last_step_end;
  f.closing_time = line.closing_time;
  f.shut_time = line.shut_time;
  f.valve_open_at_end = f.closing_time > f.run_end;
  if (n == 0) return f;

  f.highest = At(chainages, 1, envelope.node(1).p_max, envelope.node(1).t_p_max);
  f.lowest = At(chainages, 1, envelope.node(1).p_min, envelope.node(1).t_p_min);
  for (int i = 2; i <= n; ++i) {
    const NodeExtremes& e = envelope.node(i);
    // Of equal extremes (a floor held along the line), the one reached first.
    if (e.p_max > f.highest.pressure ||
        (e.p_max == f.highest.pressure && e.t_p_max < f.highest.time)) {
      f.highest = At(chainages, i, e.p_max, e.t_p_max);
    }
    if (e.p_min < f.lowest.pressure ||
        (e.p_min == f.lowest.pressure && e.t_p_min < f.lowest.time)) {
      f.lowest = At(chainages, i, e.p_min, e.t_p_min);
    }
  }

  const BeforeClosing& before = envelope.before_closing;
  if (before.seen && !f.valve_open_at_end) {
    ValveClosing c;
    c.flow = before.flow;
    c.velocity = c.flow / f.valve_area;
    c.joukowsky = line.density * f.wave_speed * c.velocity;
    c.pressure_before = before.inlet_pressure;
    c.surge = double{envelope.node(envelope.valve_point).p_max} - c.pressure_before;
    f.closing = c;
  }

  for (int i = 2; i <= n - 1; ++i) {
    const NodeExtremes& e = envelope.node(i);
    if (e.p_min > pipesurge::kLeastNodePressure) continue;
    FloorReached& r = f.floor;
    if (r.nodes.empty()) {
      r.first_time = e.t_p_min;
      r.last_time = e.t_p_min_last;
    }
    r.nodes.push_back(i);
    r.first_time = std::min(r.first_time, e.t_p_min);
    r.last_time = std::max(r.last_time, e.t_p_min_last);
  }
  if (!f.floor.nodes.empty()) {
    f.floor.chainage_from = chainages[f.floor.nodes.front() - 1];
    f.floor.chainage_to = chainages[f.floor.nodes.back() - 1];
  }
  if (envelope.node(1).p_min < pipesurge::kLeastNodePressure) {
    f.node1_below_floor = envelope.node(1).p_min;
    f.node1_below_floor_time = envelope.node(1).t_p_min;
  }

  if (rating) {
    RatingCheck r;
    r.rating = *rating;
    r.margin = *rating - f.highest.pressure;
    for (int i = 1; i <= n; ++i) {
      if (envelope.node(i).p_max > *rating) r.nodes_above.push_back(i);
    }
    f.rating = std::move(r);
  }
  return f;
}

}  // namespace study
