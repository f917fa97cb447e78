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

MocLine MakeMocLine(const pipesurge::Model& m, const Options& options) {
  const int n = m.SegmentCount;
  if (m.FittingCount[n] < 1) {
    throw console::Error(console::LocalizedFormat(
        "segment %d has no fitting: the engine moc takes its last fitting for the valve", n));
  }
  MocLine line;
  moc::Network& network = line.network;
  network.liquid = {m.Density, m.ElasticModulus, m.KinematicViscosity};
  network.nodes.emplace_back();
  network.nodes.back().elevation = m.InletElevation[1];
  line.segment_outlet_node.push_back(0);
  for (int i = 1; i <= n; ++i) {
    double length = 0;
    for (int k = 1; k <= m.PieceCount[i]; ++k) length += m.PieceLength[i][k];
    double along = 0;
    for (int k = 1; k <= m.PieceCount[i]; ++k) {
      moc::Pipe pipe;
      pipe.from_node = static_cast<int>(network.nodes.size()) - 1;
      pipe.to_node = pipe.from_node + 1;
      pipe.length = m.PieceLength[i][k];
      pipe.diameter = m.PieceDiameter[i][k];
      pipe.roughness = m.PieceRoughness[i][k];
      along += pipe.length;
      const bool last_piece = k == m.PieceCount[i];
      if (last_piece) {
        // The valve is the last segment's last fitting, an element of its own.
        const int fittings = i == n ? m.FittingCount[i] - 1 : m.FittingCount[i];
        for (int f = 1; f <= fittings; ++f) {
          pipe.fittings.push_back({m.FittingLossCoefficient[i][f], m.FittingDiameter[i][f]});
        }
      }
      network.pipes.push_back(std::move(pipe));
      line.origins.push_back({i, k});
      moc::Node node;
      // Inside a segment the elevation goes linearly with the length from inlet to outlet.
      node.elevation =
          last_piece ? m.OutletElevation[i]
                     : m.InletElevation[i] +
                           (double{m.OutletElevation[i]} - m.InletElevation[i]) * (along / length);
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
  characteristic.diameter = m.FittingDiameter[n][m.FittingCount[n]];
  characteristic.open_loss = m.FittingLossCoefficient[n][m.FittingCount[n]];
  const double outlet_head =
      network.nodes.back().elevation + m.P200 / network.liquid.SpecificWeight();
  network.nodes.back().element =
      std::make_unique<moc::Valve>(Opening(m, options), characteristic, outlet_head);
  return line;
}

}  // namespace batch
