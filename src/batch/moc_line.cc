// The segment files' line for the characteristics engine.
#include "batch/moc_line.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "console/error.h"
#include "console/message_catalog.h"
#include "moc/junction.h"
#include "moc/supply.h"
#include "moc/valve.h"

namespace batch {
namespace {

moc::Table TableOf(const pipesurge::TimeTable& table) { return {table.time, table.value}; }

moc::PressureHistory SupplyHistory(const pipesurge::Model& m, const Options& options) {
  moc::PressureHistory history;
  if (options.settings.Given(Setting::kSupplyTable)) {
    history.table = TableOf(options.supply_table);
    return history;
  }
  // The lumped engine's rise law: from 0 at t = 0 to P100 at the rise time, P100 from the start
  // for a rise time of 0 or less.
  history.final_pressure = m.P100;
  history.rise_time = std::max(0.0, double{m.PressureRiseTime});
  return history;
}

moc::ValveOpening Opening(const pipesurge::Model& m, const Options& options) {
  const StudySettings& settings = options.settings;
  moc::ValveOpening opening;
  opening.start = m.ValveClosingTime;
  opening.stroke = settings.Number(Setting::kStroke);
  opening.final_opening = settings.Number(Setting::kFinalOpening);
  opening.shape = settings.Number(Setting::kClosureShape);
  if (settings.Given(Setting::kValveTable)) opening.table = TableOf(options.valve_table);
  return opening;
}

}  // namespace

MocLine MakeMocLine(const StudyLine& segments, const pipesurge::Model& m, const Options& options) {
  const int n = segments.count();
  const LineSegment& last = segments.segments.back();
  if (last.fitting_count < 1) {
    throw console::Error(console::LocalizedFormat(
        "segment %d has no fitting: the engine moc takes its last fitting for the valve", n));
  }
  MocLine line;
  moc::Network& network = line.network;
  network.liquid = {m.Density, m.ElasticModulus, m.KinematicViscosity};
  network.pipes.reserve(static_cast<size_t>(n));
  network.nodes.reserve(static_cast<size_t>(n) + 1);
  network.nodes.emplace_back();
  network.nodes.back().elevation = segments.segments.front().inlet_elevation;
  line.segment_outlet_node.push_back(0);
  for (int i = 1; i <= n; ++i) {
    const LineSegment& segment = segments.segments[static_cast<size_t>(i) - 1];
    double length = 0;
    for (int k = 1; k <= segment.piece_count; ++k) length += segment.pieces[k - 1].length;
    double along = 0;
    for (int k = 1; k <= segment.piece_count; ++k) {
      const LinePiece& piece = segment.pieces[k - 1];
      moc::Pipe pipe;
      pipe.from_node = static_cast<int>(network.nodes.size()) - 1;
      pipe.to_node = pipe.from_node + 1;
      pipe.length = piece.length;
      pipe.diameter = piece.diameter;
      pipe.roughness = piece.roughness;
      pipe.wall_thickness = segment.wall.thickness;
      pipe.pipe_modulus = segment.wall.modulus;
      pipe.support_factor = segment.wall.support_factor;
      along += pipe.length;
      const bool last_piece = k == segment.piece_count;
      if (last_piece) {
        // The valve is the last segment's last fitting, an element of its own.
        const int fittings = i == n ? segment.fitting_count - 1 : segment.fitting_count;
        for (int f = 1; f <= fittings; ++f) {
          pipe.fittings.push_back(
              {segment.fittings[f - 1].loss_coefficient, segment.fittings[f - 1].diameter});
        }
      }
      network.pipes.push_back(std::move(pipe));
      line.origins.push_back({i, k});
      moc::Node node;
      // Inside a segment the elevation goes linearly with the length from inlet to outlet.
      node.elevation =
          last_piece
              ? segment.outlet_elevation
              : segment.inlet_elevation +
                    (double{segment.outlet_elevation} - segment.inlet_elevation) * (along / length);
      network.nodes.push_back(std::move(node));
    }
    line.segment_outlet_node.push_back(static_cast<int>(network.nodes.size()) - 1);
  }
  network.nodes.front().element = std::make_unique<moc::Supply>(
      network.liquid, network.nodes.front().elevation, SupplyHistory(m, options));
  for (size_t k = 1; k + 1 < network.nodes.size(); ++k) {
    network.nodes[k].element = std::make_unique<moc::Junction>();
  }
  moc::ValveCharacteristic characteristic;
  characteristic.diameter = last.fittings[last.fitting_count - 1].diameter;
  characteristic.open_loss = last.fittings[last.fitting_count - 1].loss_coefficient;
  const double outlet_head =
      network.nodes.back().elevation + m.P200 / network.liquid.SpecificWeight();
  network.nodes.back().element =
      std::make_unique<moc::Valve>(Opening(m, options), characteristic, outlet_head);
  return line;
}

}  // namespace batch
