// The engine's network from a network file and its steady state.
#include "network/transient_network.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <utility>

#include "console/error.h"
#include "console/message_catalog.h"
#include "moc/check_valve.h"
#include "moc/device_placement.h"
#include "moc/friction.h"
#include "moc/pump.h"
#include "moc/supply.h"
#include "moc/surge_tank.h"
#include "moc/valve.h"
#include "network/control_valve.h"
#include "network/link_laws.h"
#include "network/units.h"

namespace network {
namespace {

using console::LocalizedFormat;

// The velocity (m/s) at which a pipe with no steady flow gets its friction matched.
constexpr double kMatchVelocity = 1;
// A friction is a misfit beyond this relative difference of its loss at the steady flow.
constexpr double kMisfit = 0.01;
// The check valve of a pipe: an open loss small beside any pipe's, so that the steady heads hold.
constexpr double kCheckValveOpenLoss = 1e-6;
// The least loss coefficient of a valve that passes flow, so that its conductance stays finite.
constexpr double kLeastValveLoss = 1e-6;
// m³/s: the least steady flow that gives a pump of constant power a duty point.
constexpr double kLeastDutyFlow = 1e-6;
// A pump's motor: its efficiency at the rated point, for the rated torque and the inertia.
constexpr double kPumpEfficiency = 0.8;

// m: the absolute roughness at which the engine's law (moc/friction.h) gives λ at Re, or the
// roughness nearest to it: the laminar law knows none, and below Altshul's range only the smooth
// pipe's Blasius law is left.
double EquivalentRoughness(double lambda, double reynolds, double diameter) {
  if (reynolds <= moc::kLaminarReynolds || !(lambda > 0)) return 0;
  const double relative = std::pow(lambda / 0.11, 4) - 68 / reynolds;
  const double least_relative = moc::kBlasiusRange / reynolds * (1 + 1e-9);
  if (relative >= least_relative) return relative * diameter;
  const double blasius = 0.316 / std::sqrt(std::sqrt(reynolds));
  const double least_rough = 0.11 * std::sqrt(std::sqrt(least_relative + 68 / reynolds));
  return lambda - blasius < least_rough - lambda ? 0 : least_relative * diameter;
}

// The head the file's formula and minor loss take over the pipe at the flow, m.
double FileLoss(const Link& pipe, const NetworkModel& model, double flow) {
  return PipeFrictionLoss(pipe, model.options.head_loss, model.options.kinematic_viscosity,
                          TurbulentFriction::kSwameeJain, flow)
             .head +
         MinorLoss(pipe.minor_loss, pipe.diameter, flow).head;
}

// The pump's curve at its rated speed as rows for the engine: the file's law (fitted as the
// steady state fits it) from no flow to its gain's end, with a row at the steady point, which
// the engine then meets exactly.
moc::Table PumpCurve(const PumpLaw& law, double steady_flow_at_rated_speed) {
  auto gain = [&](double q) { return -law.Loss(1, q).head; };
  double top = std::max(law.DesignFlow(), 1e-6);
  for (int k = 0; k < 60 && gain(top) > 0; ++k) top *= 2;
  double bottom = 0;
  for (int k = 0; k < 100; ++k) {
    const double middle = (bottom + top) / 2;
    (gain(middle) > 0 ? bottom : top) = middle;
  }
  constexpr int kRows = 16;
  std::vector<double> flows;
  for (int k = 0; k <= kRows; ++k) flows.push_back(bottom * k / kRows);
  const double at = steady_flow_at_rated_speed;
  if (at > 0 && at < bottom) {
    flows.erase(std::remove_if(flows.begin(), flows.end(),
                               [&](double q) { return std::fabs(q - at) < 1e-3 * bottom; }),
                flows.end());
    flows.insert(std::upper_bound(flows.begin(), flows.end(), at), at);
  }
  moc::Table curve;
  for (double q : flows) {
    curve.x.push_back(q);
    curve.y.push_back(std::max(gain(q), 0.0));
  }
  return curve;
}

// kg·m² of pump and motor at a shaft power (W) and speed (rpm), by Thorley's correlations of
// built machines.
double PumpInertia(double power, double speed_rpm) {
  const double kw = std::max(power / 1000, 0.01);
  const double thousands = speed_rpm / 1000;
  return 0.03768 * std::pow(kw / (thousands * thousands * thousands), 0.9556) +
         0.0043 * std::pow(kw / thousands, 1.48);
}

const TransientEvent* FindEvent(const TransientOptions& options, TransientEvent::Kind kind,
                                const std::string& id) {
  const TransientEvent* found = nullptr;
  for (const TransientEvent& event : options.events) {
    if (event.kind == kind && event.element == id) found = &event;
  }
  return found;
}

const char* EventName(TransientEvent::Kind kind) {
  switch (kind) {
    case TransientEvent::Kind::kValve:
      return console::Translatable("valve");
    case TransientEvent::Kind::kPump:
      return console::Translatable("pump");
    case TransientEvent::Kind::kDemand:
      return "demand";
    case TransientEvent::Kind::kBurst:
      return "burst";
  }
  return "";
}

void CheckEvents(const NetworkModel& model, const TransientOptions& options) {
  for (size_t e = 0; e < options.events.size(); ++e) {
    const TransientEvent& event = options.events[e];
    bool node_event =
        event.kind == TransientEvent::Kind::kDemand || event.kind == TransientEvent::Kind::kBurst;
    bool found = false, right_kind = false;
    if (node_event) {
      for (const Node& node : model.nodes) {
        if (node.id != event.element) continue;
        found = true;
        right_kind = node.kind == NodeKind::kJunction;
      }
    } else {
      for (const Link& link : model.links) {
        if (link.id != event.element) continue;
        found = true;
        right_kind = link.kind == (event.kind == TransientEvent::Kind::kValve ? LinkKind::kValve
                                                                              : LinkKind::kPump);
      }
    }
    if (!found || !right_kind) {
      const char* refusal =
          found ? console::Translatable("event %zu (%s): %s is no %s of the network file")
                : console::Translatable("event %zu (%s): the network file has no element %s");
      throw console::Error(
          LocalizedFormat(refusal, e + 1, EventName(event.kind), event.element.c_str(),
                          console::Localized(node_event ? console::Translatable("junction")
                                                        : EventName(event.kind))));
    }
  }
}

class Builder {
 public:
  Builder(const NetworkModel& model, const SteadyState& steady, const TransientOptions& options)
      : model_(model), steady_(steady), options_(options) {}

  TransientNetwork Build() {
    CheckEvents(model_, options_);
    for (const auto& [id, speed] : options_.wave_speeds) {
      bool found = false;
      for (const Link& link : model_.links)
        found = found || (link.kind == LinkKind::kPipe && link.id == id);
      if (!found) {
        throw console::Error(LocalizedFormat("wave speed of %s: the network file has no pipe %s",
                                             id.c_str(), id.c_str()));
      }
    }
    out_.network.liquid = LiquidOf(model_, options_.bulk_modulus);
    const size_t node_count = model_.nodes.size();
    const size_t link_count = model_.links.size();
    owner_.assign(node_count, -1);
    out_.link_pipe.assign(link_count, -1);
    out_.link_node.assign(link_count, -1);
    out_.nodes.resize(node_count);
    machine_at_inlet_.assign(link_count, true);
    FormStations();
    for (size_t k = 0; k < link_count; ++k) PlaceMachine(k);
    device_of_.assign(node_count, -1);
    out_.link_pieces.assign(link_count, {});
    cuts_.assign(link_count, {});
    if (options_.devices != nullptr) PlaceDevices();
    // The engine's nodes: the file's nodes that keep their own, then a node per machine.
    engine_of_.assign(node_count, -1);
    std::vector<int> ends(node_count, 0);
    for (size_t k = 0; k < link_count; ++k) {
      const Link& link = model_.links[k];
      if (!IsEnginePipe(k)) continue;
      if (!(HasMachine(k) && machine_at_inlet_[k])) ++ends[link.from_node];
      if (!(HasMachine(k) && !machine_at_inlet_[k])) ++ends[link.to_node];
    }
    for (size_t i = 0; i < node_count; ++i) {
      out_.nodes[i].head = steady_.heads[i];
      if (device_of_[i] >= 0 &&
          (owner_[i] < 0 ? ends[i] == 0 : station_of_[static_cast<size_t>(owner_[i])] >= 0)) {
        RefuseDevicePlace(i);
      }
      if (owner_[i] >= 0 || ends[i] == 0) continue;
      engine_of_[i] = static_cast<int>(out_.network.nodes.size());
      out_.network.nodes.push_back(OwnNode(i));
      out_.nodes[i].where = NodeInEngine::Where::kNode;
      out_.nodes[i].node = engine_of_[i];
    }
    for (size_t k = 0; k < link_count; ++k) {
      if (!HasMachine(k) || station_of_[k] >= 0) continue;
      out_.link_node[k] = static_cast<int>(out_.network.nodes.size());
      out_.network.nodes.push_back({});
    }
    for (const Station& station : stations_) {
      for (const size_t k : station.links) {
        out_.link_node[k] = static_cast<int>(out_.network.nodes.size());
      }
      out_.network.nodes.push_back({});
    }
    for (size_t k = 0; k < link_count; ++k) {
      for (const size_t d : cuts_[k]) {
        cut_node_[d] = static_cast<int>(out_.network.nodes.size());
        out_.network.nodes.push_back({});
      }
    }
    for (size_t k = 0; k < link_count; ++k) {
      if (IsEnginePipe(k)) AddPipe(k);
    }
    for (size_t k = 0; k < link_count; ++k) {
      if (HasMachine(k) && station_of_[k] < 0) MakeMachineNode(k);
    }
    for (size_t k = 0; k < link_count; ++k) {
      for (const size_t d : cuts_[k]) MakeCutNode(k, d);
    }
    out_.station_machine.assign(link_count, -1);
    for (const Station& station : stations_) MakeStationNode(station);
    out_.link_nodes.assign(out_.network.nodes.size(), nullptr);
    out_.stations.assign(out_.network.nodes.size(), nullptr);
    out_.tanks.assign(out_.network.nodes.size(), nullptr);
    out_.tank_of_node.assign(out_.network.nodes.size(), -1);
    for (size_t n = 0; n < out_.network.nodes.size(); ++n) {
      const moc::Element* element = out_.network.nodes[n].element.get();
      out_.link_nodes[n] = dynamic_cast<const LinkNode*>(element);
      out_.stations[n] = dynamic_cast<const MachineStation*>(element);
      out_.tanks[n] = dynamic_cast<const moc::SurgeTank*>(element);
    }
    for (size_t i = 0; i < node_count; ++i) {
      if (engine_of_[i] >= 0 && model_.nodes[i].kind == NodeKind::kTank) {
        out_.tank_of_node[engine_of_[i]] = static_cast<int>(i);
      }
    }
    for (size_t d = 0; d < out_.device_places.size(); ++d) {
      const DevicePlace& place = out_.device_places[d];
      // A junction joined to a machine without a pipe is a side of the machine's node.
      const int owner = place.node >= 0 ? owner_[place.node] : -1;
      const int n = owner >= 0        ? out_.link_node[static_cast<size_t>(owner)]
                    : place.node >= 0 ? engine_of_[place.node]
                                      : cut_node_[d];
      const moc::Element* element = out_.network.nodes[static_cast<size_t>(n)].element.get();
      out_.device_node.push_back(n);
      const auto* junction = dynamic_cast<const JunctionDevice*>(element);
      const auto* in_line = dynamic_cast<const LinkNode*>(element);
      out_.device_junctions.push_back(junction);
      const SideDevice* beside = in_line != nullptr ? in_line->side_device() : nullptr;
      out_.device_elements.push_back(junction != nullptr  ? &junction->device()
                                     : beside != nullptr  ? &beside->device()
                                     : in_line != nullptr ? &in_line->machine()
                                                          : element);
    }
    return std::move(out_);
  }

 private:
  // Pumps and valves joined to each other without pipes: their links and the file nodes they
  // join, each once, in the order met.
  struct Station {
    std::vector<size_t> links;
    std::vector<int> nodes;
  };

  bool IsCheckPipe(size_t k) const {
    const Link& link = model_.links[k];
    return link.kind == LinkKind::kPipe && link.status == LinkStatus::kCheckValve;
  }
  bool IsEnginePipe(size_t k) const {
    const Link& link = model_.links[k];
    return link.kind == LinkKind::kPipe && link.status != LinkStatus::kClosed;
  }
  bool HasMachine(size_t k) const {
    return model_.links[k].kind != LinkKind::kPipe || IsCheckPipe(k);
  }

  // A side of a machine: a reservoir holds its head for every machine at it; another node joins
  // the machine's node and so can belong to one machine only.
  bool SideFree(int node) const {
    const Node& n = model_.nodes[node];
    return n.kind == NodeKind::kReservoir || (n.kind == NodeKind::kJunction && owner_[node] < 0);
  }
  void Claim(int node, size_t k) {
    if (model_.nodes[node].kind == NodeKind::kJunction) owner_[node] = static_cast<int>(k);
  }

  // The stations: the pumps and valves that share a junction or a tank without a pipe between,
  // found as the connected groups of such links, and a pump or valve alone that joins a tank.
  // Each station's junctions join its node, as a machine's own do.
  void FormStations() {
    const size_t link_count = model_.links.size();
    station_of_.assign(link_count, -1);
    std::vector<size_t> group(link_count);
    for (size_t k = 0; k < link_count; ++k) group[k] = k;
    auto root = [&](size_t k) {
      while (group[k] != k) k = group[k] = group[group[k]];
      return k;
    };
    std::vector<int> first_at(model_.nodes.size(), -1);
    for (size_t k = 0; k < link_count; ++k) {
      const Link& link = model_.links[k];
      if (link.kind == LinkKind::kPipe) continue;
      for (const int node : {link.from_node, link.to_node}) {
        if (model_.nodes[node].kind == NodeKind::kReservoir) continue;
        if (first_at[node] < 0) {
          first_at[node] = static_cast<int>(k);
        } else {
          group[root(k)] = root(static_cast<size_t>(first_at[node]));
        }
      }
    }
    std::vector<int> station_at(link_count, -1);
    for (size_t k = 0; k < link_count; ++k) {
      const Link& link = model_.links[k];
      if (link.kind == LinkKind::kPipe) continue;
      const size_t r = root(k);
      bool joined = false;
      for (size_t j = 0; j < link_count && !joined; ++j) {
        joined = j != k && model_.links[j].kind != LinkKind::kPipe && root(j) == r;
      }
      for (const int node : {link.from_node, link.to_node}) {
        joined = joined || model_.nodes[node].kind == NodeKind::kTank;
      }
      if (!joined) continue;
      if (station_at[r] < 0) {
        station_at[r] = static_cast<int>(stations_.size());
        stations_.emplace_back();
      }
      // A control valve's law holds a head or a flow at its side, which a station's sides,
      // solved by their heads, cannot take from it.
      if (ControlOf(link)) {
        throw console::Error(LocalizedFormat(
            "%s: a control valve joined without a pipe to another pump or valve, or to a tank; "
            "the transient needs a pipe between them",
            link.id.c_str()));
      }
      Station& station = stations_[static_cast<size_t>(station_at[r])];
      station_of_[k] = station_at[r];
      station.links.push_back(k);
      for (const int node : {link.from_node, link.to_node}) {
        if (model_.nodes[node].kind == NodeKind::kTank && TankHasPipe(node)) {
          RefuseJoined(link, node);
        }
        if (std::find(station.nodes.begin(), station.nodes.end(), node) == station.nodes.end()) {
          station.nodes.push_back(node);
        }
      }
    }
    for (const Station& station : stations_) {
      for (const int node : station.nodes) {
        if (model_.nodes[node].kind == NodeKind::kJunction) {
          owner_[node] = static_cast<int>(station.links.front());
        }
      }
    }
  }

  bool TankHasPipe(int node) const {
    for (size_t k = 0; k < model_.links.size(); ++k) {
      const Link& link = model_.links[k];
      if (IsEnginePipe(k) && (link.from_node == node || link.to_node == node)) return true;
    }
    return false;
  }

  void PlaceMachine(size_t k) {
    const Link& link = model_.links[k];
    if (!HasMachine(k) || station_of_[k] >= 0) return;
    if (IsCheckPipe(k)) {
      // At the pipe's inlet, or at its outlet where the inlet's node has a machine already.
      if (SideFree(link.from_node)) {
        Claim(link.from_node, k);
      } else if (SideFree(link.to_node)) {
        machine_at_inlet_[k] = false;
        Claim(link.to_node, k);
      } else {
        RefuseJoined(link, link.from_node);
      }
      return;
    }
    const bool held_from = model_.nodes[link.from_node].kind == NodeKind::kReservoir;
    const bool held_to = model_.nodes[link.to_node].kind == NodeKind::kReservoir;
    if (held_from && held_to) {
      throw console::Error(LocalizedFormat(
          "%s: between two reservoirs, it has no pipe for the transient", link.id.c_str()));
    }
    for (const int node : {link.from_node, link.to_node}) {
      if (!SideFree(node)) RefuseJoined(link, node);
      Claim(node, k);
    }
  }

  [[noreturn]] void RefuseJoined(const Link& link, int node) const {
    const Node& n = model_.nodes[node];
    if (n.kind == NodeKind::kTank) {
      throw console::Error(LocalizedFormat(
          "%s: joins tank %s without a pipe, where pipes join it too; the transient takes a tank "
          "joined by pipes or by pumps and valves alone",
          link.id.c_str(), n.id.c_str()));
    }
    throw console::Error(LocalizedFormat(
        "%s: joins node %s, where %s is joined already without a pipe; the transient needs a "
        "pipe between them",
        link.id.c_str(), n.id.c_str(), model_.links[static_cast<size_t>(owner_[node])].id.c_str()));
  }

  void PlaceDevices() {
    const moc::DeviceTable& table = *options_.devices;
    out_.device_places = PlaceNetworkDevices(model_, table);
    cut_node_.assign(table.devices.size(), -1);
    for (size_t d = 0; d < table.devices.size(); ++d) {
      const DevicePlace& place = out_.device_places[d];
      if (place.node >= 0) {
        device_of_[static_cast<size_t>(place.node)] = static_cast<int>(d);
      } else {
        cuts_[static_cast<size_t>(place.pipe)].push_back(d);
      }
    }
    for (std::vector<size_t>& cuts : cuts_) {
      std::sort(cuts.begin(), cuts.end(), [&](size_t a, size_t b) {
        return out_.device_places[a].at_m < out_.device_places[b].at_m;
      });
    }
  }

  // A junction without pipes, or a station's side: the station solves all its sides' heads at
  // once, which a device's own law at one of them would have to join.
  [[noreturn]] void RefuseDevicePlace(size_t i) const {
    const moc::Device& device = options_.devices->devices[static_cast<size_t>(device_of_[i])];
    if (owner_[i] < 0) {
      RefuseDevice(*options_.devices, device,
                   LocalizedFormat("element %s: the junction has no pipe for the transient",
                                   model_.nodes[i].id.c_str()));
    }
    std::string links;
    const Station& station =
        stations_[static_cast<size_t>(station_of_[static_cast<size_t>(owner_[i])])];
    for (const size_t k : station.links) {
      links += (links.empty() ? "" : ", ") + model_.links[k].id;
    }
    RefuseDevice(*options_.devices, device,
                 LocalizedFormat("element %s: the junction joins %s without pipes; put the device "
                                 "in a pipe of the junction",
                                 model_.nodes[i].id.c_str(), links.c_str()));
  }

  // The device of a pump's or valve's junction: one side only, as the machine's end that the
  // device sees is the far side's characteristic through the machine.
  std::unique_ptr<SideDevice> SideDeviceAt(size_t k, int i, int other) const {
    if (i < 0 || device_of_[i] < 0) return nullptr;
    const moc::Device& device = options_.devices->devices[static_cast<size_t>(device_of_[i])];
    const Link& link = model_.links[k];
    if (other >= 0 && device_of_[other] >= 0) {
      RefuseDevice(
          *options_.devices, device,
          LocalizedFormat(
              "element %s: the junction joins %s without a pipe, whose other side "
              "holds device %s already; put one of them in a pipe",
              model_.nodes[i].id.c_str(), link.id.c_str(),
              options_.devices->devices[static_cast<size_t>(device_of_[other])].name.c_str()));
    }
    std::unique_ptr<moc::Element> element;
    try {
      element = moc::MakeDeviceElement(device, out_.network.liquid, model_.nodes[i].elevation,
                                       std::nullopt);
    } catch (const console::Error& refusal) {
      RefuseDevice(*options_.devices, device, refusal.what());
    }
    return std::make_unique<SideDevice>(std::move(element), steady_.heads[i]);
  }

  // The junction's node with the device of the table's row `d` beside it.
  std::unique_ptr<moc::Element> DeviceAt(size_t i, size_t d, double elevation) const {
    const moc::Device& device = options_.devices->devices[d];
    try {
      return std::make_unique<JunctionDevice>(
          moc::MakeDeviceElement(device, out_.network.liquid, elevation, std::nullopt), DrawsOf(i),
          steady_.heads[i]);
    } catch (const console::Error& refusal) {
      RefuseDevice(*options_.devices, device, refusal.what());
    }
  }

  JunctionDraws DrawsOf(size_t i) const {
    const Node& node = model_.nodes[i];
    JunctionDraws draws;
    draws.elevation = node.elevation;
    draws.demand = steady_.demands[i];
    const double pressure_head = steady_.heads[i] - node.elevation;
    if (options_.pressure_dependent_demands && pressure_head > 0) {
      draws.orifice_head = pressure_head;
    }
    draws.emitter_coefficient = node.emitter_coefficient;
    draws.emitter_exponent = model_.options.emitter_exponent;
    for (const TransientEvent& event : options_.events) {
      if (event.element != node.id) continue;
      if (event.kind == TransientEvent::Kind::kDemand) {
        draws.demand_changes.push_back({event.start_s, event.value});
      } else if (event.kind == TransientEvent::Kind::kBurst) {
        draws.burst_time =
            draws.burst_time ? std::min(*draws.burst_time, event.start_s) : event.start_s;
        draws.burst_coefficient +=
            kBurstDischargeCoefficient * event.value * std::sqrt(2 * moc::kGravity);
      }
    }
    std::stable_sort(draws.demand_changes.begin(), draws.demand_changes.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
    return draws;
  }

  moc::Node OwnNode(size_t i) const {
    const Node& node = model_.nodes[i];
    moc::Node made;
    switch (node.kind) {
      case NodeKind::kJunction:
        made.elevation = node.elevation;
        if (device_of_[i] >= 0) {
          made.element = DeviceAt(i, static_cast<size_t>(device_of_[i]), node.elevation);
        } else {
          made.element = std::make_unique<DrawingJunction>(DrawsOf(i));
        }
        break;
      case NodeKind::kReservoir: {
        // The file gives a reservoir's surface only: its pipes leave it at the lowest of the
        // nodes they reach, or at the surface, and the pressure there holds the surface's head.
        const double head = steady_.heads[i];
        made.elevation = std::min(head, LowestNeighbour(i, head));
        moc::PressureHistory pressure;
        pressure.start_pressure = pressure.final_pressure =
            out_.network.liquid.SpecificWeight() * (head - made.elevation);
        made.element = std::make_unique<moc::Supply>(out_.network.liquid, made.elevation, pressure);
        break;
      }
      case NodeKind::kTank: {
        made.elevation = node.elevation;
        try {
          made.element = std::make_unique<moc::SurgeTank>(TankOf(i));
        } catch (const console::Error& refusal) {
          throw console::Error(LocalizedFormat("tank %s: %s", node.id.c_str(), refusal.what()));
        }
        break;
      }
    }
    return made;
  }

  moc::SurgeTankParameters TankOf(size_t i) const {
    const Node& node = model_.nodes[i];
    moc::SurgeTankParameters tank;
    tank.area_m2 = node.volume_curve.empty()
                       ? moc::CircleArea(node.tank_diameter)
                       : PiecewiseLinear(node.volume_curve, node.initial_level).slope;
    tank.level_m = steady_.heads[i];
    tank.overflow_m = node.elevation + node.maximum_level;
    tank.bottom_m = node.elevation + node.minimum_level;
    return tank;
  }

  // m: the lowest elevation of the junctions and tanks that the node's pipes reach, or `none`.
  double LowestNeighbour(size_t i, double none) const {
    double lowest = none;
    for (size_t k = 0; k < model_.links.size(); ++k) {
      const Link& link = model_.links[k];
      if (link.kind != LinkKind::kPipe) continue;
      const int other = link.from_node == static_cast<int>(i) ? link.to_node
                        : link.to_node == static_cast<int>(i) ? link.from_node
                                                              : -1;
      if (other >= 0 && model_.nodes[other].kind != NodeKind::kReservoir) {
        lowest = std::min(lowest, model_.nodes[other].elevation);
      }
    }
    return lowest;
  }

  // The engine's node of a file node's pipe end (of a pipe that is not the machine's own).
  int EngineNodeOf(int file_node) const {
    return owner_[file_node] >= 0 ? out_.link_node[owner_[file_node]] : engine_of_[file_node];
  }

  void AddPipe(size_t k) {
    const Link& link = model_.links[k];
    const double flow = steady_.flows[k];
    moc::Pipe pipe;
    pipe.from_node =
        HasMachine(k) && machine_at_inlet_[k] ? out_.link_node[k] : EngineNodeOf(link.from_node);
    pipe.to_node =
        HasMachine(k) && !machine_at_inlet_[k] ? out_.link_node[k] : EngineNodeOf(link.to_node);
    pipe.length = link.length;
    pipe.diameter = link.diameter;
    const double area = moc::CircleArea(link.diameter);
    const moc::Liquid& liquid = out_.network.liquid;
    const double laminar_flow =
        2 * moc::kLaminarReynolds * liquid.kinematic_viscosity * area / link.diameter;
    const double matched = std::fabs(flow) > laminar_flow ? std::fabs(flow) : kMatchVelocity * area;
    const double loss = FileLoss(link, model_, matched);
    const double lambda =
        loss * 2 * moc::kGravity * link.diameter * area * area / (link.length * matched * matched);
    const moc::Bore smooth(liquid, link.diameter, 0);
    pipe.roughness = EquivalentRoughness(lambda, smooth.Reynolds(matched), link.diameter);
    if (const auto speed = options_.wave_speeds.find(link.id);
        speed != options_.wave_speeds.end()) {
      const double free = liquid.bulk_modulus / liquid.density;
      if (!(speed->second > 0 && speed->second * speed->second < free)) {
        throw console::Error(LocalizedFormat(
            "pipe %s: wave speed %g m/s: expected above 0 and below √(K/ρ) = %g m/s",
            link.id.c_str(), speed->second, std::sqrt(free)));
      }
      // The wall that slows the wave to the speed given (Korteweg's formula).
      pipe.wall_thickness = link.diameter;
      pipe.pipe_modulus = liquid.bulk_modulus / (free / (speed->second * speed->second) - 1);
    }
    const double file_loss = FileLoss(link, model_, flow);
    if (std::fabs(file_loss) > 1e-3) {
      const moc::Bore bore(liquid, link.diameter, pipe.roughness);
      const double engine_loss = moc::PipeHeadLoss(bore, link.diameter, link.length, flow);
      const double misfit = engine_loss / file_loss - 1;
      if (std::fabs(misfit) > kMisfit) out_.friction_misfits.emplace_back(link.id, misfit);
    }
    out_.link_pipe[k] = static_cast<int>(out_.network.pipes.size());
    const double inlet = steady_.heads[link.from_node], outlet = steady_.heads[link.to_node];
    // The pieces between the devices' cuts, each from the head behind it to the one before the
    // next device.
    double from = 0, head = inlet;
    const int to_node = pipe.to_node;
    for (size_t c = 0; c <= cuts_[k].size(); ++c) {
      moc::Pipe piece = pipe;
      double at = link.length, before = outlet, behind = outlet;
      if (c < cuts_[k].size()) {
        const size_t d = cuts_[k][c];
        at = out_.device_places[d].at_m;
        piece.to_node = cut_node_[d];
        if (options_.device_sides != nullptr) {
          before = (*options_.device_sides)[d].upstream;
          behind = (*options_.device_sides)[d].downstream;
        } else {
          before = behind = inlet + (outlet - inlet) * (at / link.length);
        }
      } else {
        piece.to_node = to_node;
      }
      piece.length = at - from;
      out_.link_pieces[k].push_back(static_cast<int>(out_.network.pipes.size()));
      out_.network.pipes.push_back(piece);
      out_.pipe_flow.push_back(flow);
      out_.pipe_inlet_head.push_back(head);
      out_.pipe_outlet_head.push_back(before);
      pipe.from_node = piece.to_node;
      from = at;
      head = behind;
    }
  }

  // The node of a device in pipe k: beside the line, the device's own element; in line, the
  // device between the two pieces as a pump or valve of the file sits between its two nodes.
  void MakeCutNode(size_t k, size_t d) {
    const Link& link = model_.links[k];
    const moc::Device& device = options_.devices->devices[d];
    const double at = out_.device_places[d].at_m;
    const double z_from = model_.nodes[link.from_node].elevation;
    moc::Node& node = out_.network.nodes[static_cast<size_t>(cut_node_[d])];
    node.elevation = z_from + (model_.nodes[link.to_node].elevation - z_from) * (at / link.length);
    std::unique_ptr<moc::Element> element;
    try {
      element = moc::MakeDeviceElement(device, out_.network.liquid, node.elevation, std::nullopt);
    } catch (const console::Error& refusal) {
      RefuseDevice(*options_.devices, device, refusal.what());
    }
    if (!SitsInLine(device.kind())) {
      node.element = std::move(element);
      return;
    }
    // The cut's ends: the piece before it ends there (the outlets come first), the next starts.
    LinkSide sides[2];
    sides[0].ends = {0};
    sides[1].ends = {1};
    sides[0].draws.elevation = sides[1].draws.elevation = node.elevation;
    auto machine = std::make_unique<LinkNode>(std::move(element), std::move(sides[0]),
                                              std::move(sides[1]), !options_.vapour_cavities);
    const double linear =
        steady_.heads[link.from_node] +
        (steady_.heads[link.to_node] - steady_.heads[link.from_node]) * (at / link.length);
    const DeviceSides start = options_.device_sides != nullptr ? (*options_.device_sides)[d]
                                                               : DeviceSides{linear, linear};
    machine->StartAt(start.upstream, start.downstream, steady_.flows[k]);
    node.element = std::move(machine);
  }

  // A pump of constant power has no curve that its speed could scale when it trips: it gets the
  // file's curve of one point, through its steady duty (flow m³/s at the relative speed) taken
  // back to rated speed by the affinity laws.
  Link WithHeadCurve(const Link& pump, double flow, double speed) const {
    if (!pump.head_curve.empty()) return pump;
    if (!(flow > kLeastDutyFlow)) {
      throw console::Error(LocalizedFormat(
          "pump %s: a pump of constant power needs a steady flow for the transient, its duty "
          "point; it has %g m³/s",
          pump.id.c_str(), flow));
    }
    // The gain as the steady state took it.
    const double gain = -PumpLaw(pump, out_.network.liquid.density).Loss(speed, flow).head;
    Link curved = pump;
    curved.head_curve = {{flow / speed, gain / (speed * speed)}};
    curved.power = 0;
    return curved;
  }

  std::unique_ptr<moc::Element> Machine(size_t k) const {
    const Link& link = model_.links[k];
    const bool closed = steady_.states[k] == LinkState::kClosed;
    const double flow = steady_.flows[k];
    if (IsCheckPipe(k)) {
      return std::make_unique<moc::CheckValve>(
          moc::CheckValveParameters{link.diameter, kCheckValveOpenLoss, 0}, std::nullopt);
    }
    moc::ValveOpening opening;
    opening.final_opening = 1;
    if (link.kind == LinkKind::kPump && !closed) {
      double speed = link.speed;
      if (!link.speed_pattern.empty()) speed *= model_.FirstMultiplier(link.speed_pattern);
      const PumpLaw law(WithHeadCurve(link, flow, speed), out_.network.liquid.density);
      moc::PumpParameters pump;
      pump.curve = PumpCurve(law, flow / speed);
      pump.rated_flow_m3s = std::clamp(law.DesignFlow(), pump.curve.x[1], pump.curve.x.back());
      pump.rated_speed_rpm = options_.pump_speed_rpm;
      pump.rated_efficiency = kPumpEfficiency;
      const double rated_head = pump.curve.At(pump.rated_flow_m3s);
      pump.inertia_kgm2 = PumpInertia(
          out_.network.liquid.SpecificWeight() * pump.rated_flow_m3s * rated_head / kPumpEfficiency,
          pump.rated_speed_rpm);
      if (speed != 1) pump.speed = {{0}, {speed * pump.rated_speed_rpm}};
      if (const TransientEvent* trip = FindEvent(options_, TransientEvent::Kind::kPump, link.id)) {
        pump.trip_s = trip->start_s;
      }
      try {
        return std::make_unique<moc::Pump>(out_.network.liquid, pump);
      } catch (const console::Error& refusal) {
        throw console::Error(LocalizedFormat("pump %s: %s", link.id.c_str(), refusal.what()));
      }
    }
    if (ControlOf(link)) return ControlValveAt(k);
    moc::ValveCharacteristic characteristic;
    characteristic.diameter = link.diameter > 0 ? link.diameter : 1;
    const double area = moc::CircleArea(characteristic.diameter);
    const double loss = steady_.heads[link.from_node] - steady_.heads[link.to_node];
    // A throttle valve, and a valve the file fixes, keeps the loss it had in the steady state.
    characteristic.open_loss =
        std::fabs(flow) > 1e-12
            ? std::max(2 * moc::kGravity * area * area * std::fabs(loss) / (flow * flow),
                       kLeastValveLoss)
            : std::max(link.minor_loss, kLeastValveLoss);
    if (closed) {
      opening.final_opening = 0;
    } else if (const TransientEvent* close =
                   FindEvent(options_, TransientEvent::Kind::kValve, link.id)) {
      opening.start = close->start_s;
      opening.stroke = close->duration_s;
      opening.final_opening = 0;
    }
    return std::make_unique<moc::Valve>(opening, characteristic, std::nullopt);
  }

  std::unique_ptr<moc::Element> ControlValveAt(size_t k) const {
    const Link& link = model_.links[k];
    ControlValveParameters valve = ControlValveParametersOf(model_, link, kLeastValveLoss);
    valve.stroke_s = options_.control_valve_stroke_s;
    if (const TransientEvent* close = FindEvent(options_, TransientEvent::Kind::kValve, link.id)) {
      valve.closing_start_s = close->start_s;
      valve.closing_duration_s = close->duration_s;
    }
    try {
      return std::make_unique<ControlValve>(
          valve, steady_.flows[k], steady_.heads[link.from_node] - steady_.heads[link.to_node]);
    } catch (const console::Error& refusal) {
      throw console::Error(LocalizedFormat("valve %s: %s", link.id.c_str(), refusal.what()));
    }
  }

  void MakeMachineNode(size_t k) {
    const Link& link = model_.links[k];
    const int n = out_.link_node[k];
    const bool check_pipe = IsCheckPipe(k);
    const bool at_inlet = machine_at_inlet_[k];
    // The file's nodes on either side; for a pipe's check valve, the pipe itself on one.
    const int up_node = check_pipe && !at_inlet ? -1 : link.from_node;
    const int down_node = check_pipe && at_inlet ? -1 : link.to_node;
    LinkSide sides[2];
    const int file_nodes[2] = {up_node, down_node};
    for (int side = 0; side < 2; ++side) {
      const int i = file_nodes[side];
      if (i < 0) continue;
      if (model_.nodes[i].kind == NodeKind::kReservoir) {
        sides[side].held_head = steady_.heads[i];
      } else {
        sides[side].draws = DrawsOf(static_cast<size_t>(i));
        sides[side].device = SideDeviceAt(k, i, file_nodes[1 - side]);
      }
    }
    // The engine's order of a node's ends: its pipes' outlets, then their inlets, in pipe order.
    int end = 0;
    for (bool outlet : {true, false}) {
      for (size_t p = 0; p < out_.network.pipes.size(); ++p) {
        const moc::Pipe& pipe = out_.network.pipes[p];
        if ((outlet ? pipe.to_node : pipe.from_node) != n) continue;
        const size_t file_link = FileLinkOf(p);
        int side;
        if (file_link == k) {
          side = at_inlet ? 1 : 0;
        } else {
          const Link& other = model_.links[file_link];
          const int at = outlet ? other.to_node : other.from_node;
          side = at == up_node ? 0 : 1;
        }
        sides[side].ends.push_back(end);
        NodeInEngine& place = out_.nodes[file_nodes[side] >= 0 ? file_nodes[side] : 0];
        if (file_nodes[side] >= 0 && place.where == NodeInEngine::Where::kHeld &&
            model_.nodes[file_nodes[side]].kind != NodeKind::kReservoir) {
          place.where = NodeInEngine::Where::kPipeEnd;
          place.pipe = static_cast<int>(p);
          place.outlet = outlet;
        }
        ++end;
      }
    }
    for (int side = 0; side < 2; ++side) {
      if (!sides[side].held_head && sides[side].ends.empty()) {
        throw console::Error(
            LocalizedFormat("%s: node %s has no pipe for the transient", link.id.c_str(),
                            model_.nodes[static_cast<size_t>(file_nodes[side])].id.c_str()));
      }
    }
    moc::Node& node = out_.network.nodes[static_cast<size_t>(n)];
    const int placed = up_node >= 0 && !sides[0].held_head ? up_node : down_node;
    node.elevation = model_.nodes[static_cast<size_t>(placed)].elevation;
    auto machine = std::make_unique<LinkNode>(Machine(k), std::move(sides[0]), std::move(sides[1]),
                                              !options_.vapour_cavities);
    const double up_head = steady_.heads[link.from_node];
    const double down_head = steady_.heads[link.to_node];
    machine->StartAt(up_head, down_head, steady_.flows[k]);
    node.element = std::move(machine);
  }

  static StationMachineElement AsStationMachine(std::unique_ptr<moc::Element> machine) {
    if (const auto* pump = dynamic_cast<const moc::Pump*>(machine.get())) return *pump;
    if (const auto* valve = dynamic_cast<const moc::Valve*>(machine.get())) return *valve;
    return dynamic_cast<const moc::CheckValve&>(*machine);
  }

  void MakeStationNode(const Station& station) {
    const int n = out_.link_node[station.links.front()];
    std::vector<StationSide> sides(station.nodes.size());
    std::vector<double> heads;
    auto side_of = [&](int file_node) {
      return static_cast<int>(std::find(station.nodes.begin(), station.nodes.end(), file_node) -
                              station.nodes.begin());
    };
    for (size_t s = 0; s < station.nodes.size(); ++s) {
      const size_t i = static_cast<size_t>(station.nodes[s]);
      StationSide& side = sides[s];
      side.file_node = station.nodes[s];
      heads.push_back(steady_.heads[i]);
      NodeInEngine& place = out_.nodes[i];
      switch (model_.nodes[i].kind) {
        case NodeKind::kReservoir:
          side.held_head = steady_.heads[i];
          continue;
        case NodeKind::kTank: {
          moc::SurgeTankParameters tank = TankOf(i);
          try {
            moc::CheckSurgeTank(tank);
          } catch (const console::Error& refusal) {
            throw console::Error(
                LocalizedFormat("tank %s: %s", model_.nodes[i].id.c_str(), refusal.what()));
          }
          side.tank.emplace(tank.area_m2, 0, tank.level_m, tank.overflow_m, tank.bottom_m, true);
          side.tank_bottom = tank.bottom_m;
          break;
        }
        case NodeKind::kJunction:
          side.draws = DrawsOf(i);
          break;
      }
      place.where = NodeInEngine::Where::kStationSide;
      place.node = n;
      place.side = static_cast<int>(s);
    }
    // The engine's order of a node's ends: its pipes' outlets, then their inlets, in pipe order.
    int end = 0;
    for (bool outlet : {true, false}) {
      for (size_t p = 0; p < out_.network.pipes.size(); ++p) {
        const moc::Pipe& pipe = out_.network.pipes[p];
        if ((outlet ? pipe.to_node : pipe.from_node) != n) continue;
        const Link& other = model_.links[FileLinkOf(p)];
        sides[static_cast<size_t>(side_of(outlet ? other.to_node : other.from_node))]
            .ends.push_back(end++);
      }
    }
    std::vector<StationMachine> machines;
    std::vector<double> flows;
    for (const size_t k : station.links) {
      const Link& link = model_.links[k];
      out_.station_machine[k] = static_cast<int>(machines.size());
      machines.push_back(
          {link.id, AsStationMachine(Machine(k)), side_of(link.from_node), side_of(link.to_node)});
      flows.push_back(steady_.flows[k]);
    }
    const Link& first = model_.links[station.links.front()];
    if (end == 0) {
      throw console::Error(
          LocalizedFormat("%s: node %s has no pipe for the transient", first.id.c_str(),
                          model_.nodes[static_cast<size_t>(first.from_node)].id.c_str()));
    }
    auto made = std::make_unique<MachineStation>(std::move(machines), std::move(sides),
                                                 !options_.vapour_cavities);
    made->StartAt(heads, flows);
    moc::Node& node = out_.network.nodes[static_cast<size_t>(n)];
    node.elevation =
        model_.nodes[static_cast<size_t>(station.nodes[made->first_end_side()])].elevation;
    node.element = std::move(made);
  }

  size_t FileLinkOf(size_t engine_pipe) {
    if (file_link_of_.empty()) {
      file_link_of_.assign(out_.network.pipes.size(), 0);
      for (size_t k = 0; k < out_.link_pieces.size(); ++k) {
        for (const int p : out_.link_pieces[k]) file_link_of_[static_cast<size_t>(p)] = k;
      }
    }
    return file_link_of_[engine_pipe];
  }

  const NetworkModel& model_;
  const SteadyState& steady_;
  const TransientOptions& options_;
  TransientNetwork out_;
  std::vector<int> owner_;      // per file node: the machine whose node it joins, or −1
  std::vector<int> engine_of_;  // per file node: its own engine node, or −1
  std::vector<int> device_of_;  // per file node: the table's device there, or −1
  std::vector<std::vector<size_t>> cuts_;  // per file link: the devices in it from its start
  std::vector<int> cut_node_;              // per device: its engine node in a pipe, or −1
  std::vector<bool> machine_at_inlet_;     // per file link: a check pipe's valve at its inlet
  std::vector<size_t> file_link_of_;
  std::vector<Station> stations_;
  std::vector<int> station_of_;  // per file link: its station, or −1
};

}  // namespace

moc::Liquid LiquidOf(const NetworkModel& model, double bulk_modulus) {
  return {model.options.specific_gravity * kWaterDensity, bulk_modulus,
          model.options.kinematic_viscosity};
}

TransientNetwork BuildTransientNetwork(const NetworkModel& model, const SteadyState& steady,
                                       const TransientOptions& options) {
  return Builder(model, steady, options).Build();
}

moc::LineState SteadyStartState(const TransientNetwork& built, const moc::Transient& engine) {
  const moc::Grid& grid = engine.grid();
  moc::LineState state;
  state.head.resize(static_cast<size_t>(grid.section_count));
  state.flow.resize(static_cast<size_t>(grid.section_count));
  state.node_head.assign(engine.network().nodes.size(), 0);
  for (size_t p = 0; p < grid.pipes.size(); ++p) {
    const moc::PipeGrid& cut = grid.pipes[p];
    const double inlet = built.pipe_inlet_head[p], outlet = built.pipe_outlet_head[p];
    for (int r = 0; r <= cut.reaches; ++r) {
      const size_t s = static_cast<size_t>(cut.first_section + r);
      state.head[s] = inlet + (outlet - inlet) * r / cut.reaches;
      state.flow[s] = built.pipe_flow[p];
    }
    const moc::Pipe& pipe = engine.network().pipes[p];
    state.node_head[static_cast<size_t>(pipe.from_node)] = inlet;
    state.node_head[static_cast<size_t>(pipe.to_node)] = outlet;
  }
  for (size_t n = 0; n < built.link_nodes.size(); ++n) {
    if (built.link_nodes[n] != nullptr) state.node_head[n] = built.link_nodes[n]->side_head(0);
    if (const MachineStation* station = built.stations[n]; station != nullptr) {
      state.node_head[n] = station->side_head(station->first_end_side());
    }
  }
  return state;
}

const moc::Element* LinkMachine(const TransientNetwork& built, size_t link) {
  const int n = built.link_node[link];
  if (n < 0) return nullptr;
  if (const LinkNode* alone = built.link_nodes[static_cast<size_t>(n)]) return &alone->machine();
  return &built.stations[static_cast<size_t>(n)]->machine(
      static_cast<size_t>(built.station_machine[link]));
}

double LinkMachineFlow(const TransientNetwork& built, size_t link) {
  const int n = built.link_node[link];
  if (n < 0) return 0;
  if (const LinkNode* alone = built.link_nodes[static_cast<size_t>(n)]) return alone->flow();
  return built.stations[static_cast<size_t>(n)]->flow(
      static_cast<size_t>(built.station_machine[link]));
}

double NodeHead(const NodeInEngine& node, const moc::Transient& engine, const moc::StepView& view) {
  switch (node.where) {
    case NodeInEngine::Where::kNode:
      return view.node_head[static_cast<size_t>(node.node)];
    case NodeInEngine::Where::kPipeEnd: {
      const moc::PipeGrid& cut = engine.grid().pipes[static_cast<size_t>(node.pipe)];
      return view.head[static_cast<size_t>(cut.first_section + (node.outlet ? cut.reaches : 0))];
    }
    case NodeInEngine::Where::kStationSide:
      return dynamic_cast<const MachineStation&>(
                 *engine.network().nodes[static_cast<size_t>(node.node)].element)
          .side_head(static_cast<size_t>(node.side));
    case NodeInEngine::Where::kHeld:
      break;
  }
  return node.head;
}

}  // namespace network
