// The devices' series of a characteristics run.
#include "batch/device_series.h"

#include <cmath>
#include <cstdio>
#include <variant>

#include "moc/air_valve.h"
#include "moc/air_vessel.h"
#include "moc/check_valve.h"
#include "moc/one_way_tank.h"
#include "moc/pump.h"
#include "moc/relief_valve.h"
#include "moc/surge_tank.h"
#include "textio/csv.h"

namespace batch {
namespace {

constexpr double kLitresPerCubicMetre = 1000;
constexpr double kPascalsPerKilopascal = 1000;

}  // namespace

DeviceFollower::DeviceFollower(const moc::Transient& engine, const LineDevices& devices,
                               double sample_interval, moc::RunObserver& next)
    : engine_(engine), sample_interval_(sample_interval), next_(next) {
  const moc::Network& network = engine.network();
  const moc::Grid& grid = engine.grid();
  for (size_t d = 0; d < devices.table.devices.size(); ++d) {
    const moc::Device& device = devices.table.devices[d];
    const size_t node = static_cast<size_t>(devices.placed.device_node[d]);
    Probe probe{network.nodes[node].element.get(), &device, node, {}, {}};
    // The placed line's pipe k runs from node k to node k + 1.
    if (node > 0) {
      const moc::PipeGrid& before = grid.pipes[node - 1];
      probe.arriving.push_back(static_cast<size_t>(before.first_section + before.reaches));
    }
    if (node < network.pipes.size()) {
      probe.leaving.push_back(static_cast<size_t>(grid.pipes[node].first_section));
    }
    const size_t envelope_section = probe.arriving.empty() ? 0 : probe.arriving[0];
    probes_.push_back(std::move(probe));
    study::DeviceFacts facts;
    facts.name = device.name;
    facts.kind = moc::KindName(device.kind());
    facts.chainage = devices.placed.device_chainage[d];
    facts.node = static_cast<int>(node) + 1;
    facts.envelope_node = static_cast<int>(envelope_section) + 1;
    facts.cells = device.cells;
    facts.quantities = study::DeviceQuantities(facts.kind);
    series_.devices.push_back(std::move(facts));
  }
}

DeviceFollower::DeviceFollower(const moc::Transient& engine, const moc::DeviceTable& table,
                               const network::TransientNetwork& built, double sample_interval,
                               moc::RunObserver& next)
    : engine_(engine), sample_interval_(sample_interval), next_(next) {
  const moc::Network& network = engine.network();
  const moc::Grid& grid = engine.grid();
  for (size_t d = 0; d < table.devices.size(); ++d) {
    const moc::Device& device = table.devices[d];
    const size_t node = static_cast<size_t>(built.device_node[d]);
    Probe probe{built.device_elements[d], &device, node, {}, {}, built.device_junctions[d],
                built.link_nodes[node]};
    for (size_t p = 0; p < network.pipes.size(); ++p) {
      const moc::PipeGrid& cut = grid.pipes[p];
      if (static_cast<size_t>(network.pipes[p].to_node) == node) {
        probe.arriving.push_back(static_cast<size_t>(cut.first_section + cut.reaches));
      }
      if (static_cast<size_t>(network.pipes[p].from_node) == node) {
        probe.leaving.push_back(static_cast<size_t>(cut.first_section));
      }
    }
    probes_.push_back(std::move(probe));
    study::DeviceFacts facts;
    facts.name = device.name;
    facts.kind = moc::KindName(device.kind());
    facts.at = *device.element;
    if (const network::DevicePlace& place = built.device_places[d]; place.pipe >= 0) {
      facts.at_m = place.at_m;
      for (const int piece : built.link_pieces[static_cast<size_t>(place.pipe)]) {
        facts.pipe_length += network.pipes[static_cast<size_t>(piece)].length;
      }
    }
    facts.cells = device.cells;
    facts.quantities = study::DeviceQuantities(facts.kind);
    series_.devices.push_back(std::move(facts));
  }
}

void DeviceFollower::Read(const moc::StepView& view, bool start) {
  values_.clear();
  const moc::Network& network = engine_.network();
  const double specific_weight = network.liquid.SpecificWeight();
  for (const Probe& probe : probes_) {
    double arriving = 0, leaving = 0;
    for (const size_t s : probe.arriving) arriving += view.flow[s];
    for (const size_t s : probe.leaving) leaving += view.flow[s];
    const double drawn = probe.junction != nullptr ? probe.junction->drawn() : 0;
    // A device at a side of a pump's or valve's node shares the node with the other side's ends.
    const network::SideDevice* beside =
        probe.in_line != nullptr ? probe.in_line->side_device() : nullptr;
    const double into_device =
        (beside != nullptr ? beside->into_device() : arriving - leaving - drawn) *
        kLitresPerCubicMetre;
    const double through =
        (probe.in_line != nullptr ? probe.in_line->flow() : leaving) * kLitresPerCubicMetre;
    const double node_head = beside != nullptr ? beside->head() : view.node_head[probe.node];
    const double elevation = network.nodes[probe.node].elevation;
    // Before the first step an element that takes its start from the line has not seen it yet.
    switch (probe.device->kind()) {
      case moc::DeviceKind::kCheckValve: {
        const auto& valve = static_cast<const moc::CheckValve&>(*probe.element);
        values_.insert(values_.end(), {valve.opening(), through});
        break;
      }
      case moc::DeviceKind::kPump: {
        const auto& pump = static_cast<const moc::Pump&>(*probe.element);
        const auto& parameters = std::get<moc::PumpParameters>(probe.device->parameters);
        const double head =
            start ? pump.HeadAt(pump.speed_rpm() / parameters.rated_speed_rpm, leaving)
                  : pump.head();
        values_.insert(values_.end(), {pump.speed_rpm(), through, head});
        break;
      }
      case moc::DeviceKind::kAirVessel: {
        const auto& vessel = static_cast<const moc::AirVessel&>(*probe.element);
        const auto& parameters = std::get<moc::AirVesselParameters>(probe.device->parameters);
        double gauge = vessel.gas_pressure() - parameters.atmosphere_pa;
        if (start) {
          gauge = parameters.gas_pressure_pa.value_or(specific_weight *
                                                      (node_head - elevation - parameters.level_m));
        }
        values_.insert(values_.end(), {vessel.gas_volume(), gauge / kPascalsPerKilopascal,
                                       vessel.level(), into_device});
        break;
      }
      case moc::DeviceKind::kSurgeTank:
      case moc::DeviceKind::kOneWayTank: {
        const bool surge = probe.device->kind() == moc::DeviceKind::kSurgeTank;
        const moc::TankLevel& tank =
            surge ? static_cast<const moc::SurgeTank&>(*probe.element).tank()
                  : static_cast<const moc::OneWayTank&>(*probe.element).tank();
        std::optional<double> given;
        if (surge) {
          given = std::get<moc::SurgeTankParameters>(probe.device->parameters).level_m;
        } else {
          given = std::get<moc::OneWayTankParameters>(probe.device->parameters).level_m;
        }
        values_.insert(values_.end(),
                       {start ? given.value_or(node_head) : tank.level(), into_device});
        break;
      }
      case moc::DeviceKind::kReliefValve: {
        const auto& valve = static_cast<const moc::ReliefValve&>(*probe.element);
        values_.insert(values_.end(), {valve.opening(), valve.flow() * kLitresPerCubicMetre});
        break;
      }
      case moc::DeviceKind::kAirValve:
        values_.push_back(static_cast<const moc::AirValve&>(*probe.element).air_volume());
        break;
      case moc::DeviceKind::kInlineValve:
        values_.push_back(through);
        break;
    }
  }
  size_t k = 0;
  for (size_t d = 0; d < probes_.size(); ++d) {
    study::DeviceFacts& device = series_.devices[d];
    // A check valve's first quantity is its opening.
    if (probes_[d].device->kind() == moc::DeviceKind::kCheckValve && !device.shut_at &&
        values_[k] <= 0) {
      device.shut_at = view.time;
    }
    for (study::DeviceQuantity& q : device.quantities) {
      const double value = values_[k++];
      if (first_ || value < q.least) {
        q.least = value;
        q.least_time = view.time;
      }
      if (first_ || value > q.most) {
        q.most = value;
        q.most_time = view.time;
      }
    }
  }
  first_ = false;
  if (view.time + 1e-9 * sample_interval_ >= next_sample_) {
    series_.times.push_back(view.time);
    series_.samples.push_back(values_);
    next_sample_ += sample_interval_;
  }
}

void DeviceFollower::AtStart(const moc::StepView& start) {
  next_.AtStart(start);
  Read(start, true);
}

void DeviceFollower::AfterStep(const moc::StepView& step) {
  next_.AfterStep(step);
  Read(step, false);
}

DeviceSeries DeviceFollower::Finish() {
  for (size_t d = 0; d < probes_.size(); ++d) {
    study::DeviceFacts& facts = series_.devices[d];
    const moc::Element& element = *probes_[d].element;
    switch (probes_[d].device->kind()) {
      case moc::DeviceKind::kAirVessel:
        facts.emptied_at = static_cast<const moc::AirVessel&>(element).emptied_at();
        break;
      case moc::DeviceKind::kSurgeTank: {
        const moc::TankLevel& tank = static_cast<const moc::SurgeTank&>(element).tank();
        facts.emptied_at = tank.emptied_at();
        if (std::get<moc::SurgeTankParameters>(probes_[d].device->parameters).overflow_m) {
          facts.spilled_m3 = tank.spilled_volume();
        }
        break;
      }
      case moc::DeviceKind::kOneWayTank:
        facts.emptied_at = static_cast<const moc::OneWayTank&>(element).tank().emptied_at();
        break;
      default:
        break;
    }
  }
  return std::move(series_);
}

std::string DevicesCsv(const DeviceSeries& series) {
  std::string text = "t_s";
  for (const study::DeviceFacts& device : series.devices) {
    for (const study::DeviceQuantity& q : device.quantities) {
      text += ',' + textio::CsvCell(study::DeviceColumn(device, q));
    }
  }
  text += '\n';
  for (size_t r = 0; r < series.times.size(); ++r) {
    text += textio::CsvConverted(series.times[r]);
    for (const double value : series.samples[r]) text += ',' + textio::CsvConverted(value);
    text += '\n';
  }
  return text;
}

void WriteDevices(textio::JsonWriter& json, const DeviceSeries* series) {
  if (series == nullptr) {
    json.Null("devices");
    return;
  }
  json.BeginArray("devices");
  for (const study::DeviceFacts& device : series->devices) {
    json.BeginObject();
    json.String("name", device.name);
    json.String("kind", device.kind);
    if (!device.at.empty()) {
      json.String("at", device.at);
      if (device.at_m) {
        json.Double("at_m", *device.at_m);
        json.Double("pipe_length_m", device.pipe_length);
      }
    } else {
      json.Double("chainage_m", device.chainage);
      json.Integer("node", device.node);
      json.Integer("envelope_node", device.envelope_node);
    }
    json.BeginObject("columns");
    for (const auto& [column, text] : device.cells) json.String(column, text);
    json.EndObject();
    json.BeginObject("extremes");
    for (const study::DeviceQuantity& q : device.quantities) {
      json.BeginObject(q.quantity);
      json.Double("least", q.least);
      json.Double("least_time_s", q.least_time);
      json.Double("most", q.most);
      json.Double("most_time_s", q.most_time);
      json.EndObject();
    }
    json.EndObject();
    auto optional = [&](const char* key, const std::optional<double>& value) {
      if (value) {
        json.Double(key, *value);
      } else {
        json.Null(key);
      }
    };
    optional("emptied_s", device.emptied_at);
    optional("shut_s", device.shut_at);
    optional("spilled_m3", device.spilled_m3);
    json.EndObject();
  }
  json.EndArray();
}

}  // namespace batch
