// Putting the devices on a line.
#include "moc/device_placement.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <utility>

#include "console/error.h"
#include "console/message_catalog.h"
#include "moc/junction.h"
#include "moc/valve.h"

namespace moc {
namespace {

using console::Localized;
using console::LocalizedFormat;

// The refusal of a device's place or element, naming its row.
[[noreturn]] void Refuse(const DeviceTable& table, const Device& device,
                         const std::string& problem) {
  throw console::Error(LocalizedFormat("%s: row %d (%s): %s", table.file_name.c_str(), device.row,
                                       device.name.c_str(), problem.c_str()));
}

void CheckLine(const Network& line) {
  bool is_line = !line.pipes.empty() && line.nodes.size() == line.pipes.size() + 1;
  for (size_t k = 0; is_line && k < line.pipes.size(); ++k) {
    is_line = line.pipes[k].from_node == static_cast<int>(k) &&
              line.pipes[k].to_node == static_cast<int>(k) + 1;
  }
  if (!is_line) {
    throw console::Error(
        Localized("the devices are placed on a line: pipe k from node k to node k + 1"));
  }
}

}  // namespace

std::unique_ptr<Element> MakeDeviceElement(const Device& device, const Liquid& liquid,
                                           double elevation, std::optional<double> supply_head) {
  struct Maker {
    const Liquid& liquid;
    double elevation;
    std::optional<double> supply_head;

    std::unique_ptr<Element> operator()(const CheckValveParameters& p) const {
      return std::make_unique<CheckValve>(p, std::nullopt);
    }
    std::unique_ptr<Element> operator()(PumpParameters p) const {
      if (!p.suction_head_m) p.suction_head_m = supply_head;
      return std::make_unique<Pump>(liquid, p);
    }
    std::unique_ptr<Element> operator()(const AirVesselParameters& p) const {
      return std::make_unique<AirVessel>(liquid, elevation, p);
    }
    std::unique_ptr<Element> operator()(const SurgeTankParameters& p) const {
      return std::make_unique<SurgeTank>(p);
    }
    std::unique_ptr<Element> operator()(const OneWayTankParameters& p) const {
      return std::make_unique<OneWayTank>(p);
    }
    std::unique_ptr<Element> operator()(const ReliefValveParameters& p) const {
      return std::make_unique<ReliefValve>(liquid, elevation, p);
    }
    std::unique_ptr<Element> operator()(const AirValveParameters& p) const {
      return std::make_unique<AirValve>(liquid, elevation, p);
    }
    std::unique_ptr<Element> operator()(const InlineValveParameters& p) const {
      return std::make_unique<Valve>(p.opening, p.characteristic, std::nullopt);
    }
  };
  return std::visit(Maker{liquid, elevation, supply_head}, device.parameters);
}

namespace {

// Where a device goes: a node as given, or a cut inside a pipe.
struct Place {
  std::optional<size_t> given_node;
  size_t pipe = 0;
  double at = 0;  // m
};

Place PlaceOf(const DeviceTable& table, const Device& device, std::span<const double> chainage) {
  Place place;
  if (device.element) {
    Refuse(table, device,
           LocalizedFormat("element %s: a network's junction; on a line a device sits at at_m or "
                           "node",
                           device.element->c_str()));
  }
  if (device.node) {
    if (*device.node > static_cast<int>(chainage.size())) {
      Refuse(table, device,
             LocalizedFormat("node %d is not on the line, whose nodes are 1 … %d", *device.node,
                             static_cast<int>(chainage.size())));
    }
    place.given_node = static_cast<size_t>(*device.node - 1);
    place.at = chainage[*place.given_node];
    return place;
  }
  place.at = *device.at_m;
  if (place.at > chainage.back() + kSameNodeWithin) {
    Refuse(
        table, device,
        LocalizedFormat("at_m %g lies beyond the line's end at %g m", place.at, chainage.back()));
  }
  const size_t nearest = static_cast<size_t>(std::min_element(chainage.begin(), chainage.end(),
                                                              [&](double a, double b) {
                                                                return std::fabs(a - place.at) <
                                                                       std::fabs(b - place.at);
                                                              }) -
                                             chainage.begin());
  if (std::fabs(chainage[nearest] - place.at) <= kSameNodeWithin) {
    place.given_node = nearest;
    place.at = chainage[nearest];
  } else {
    place.pipe = static_cast<size_t>(std::upper_bound(chainage.begin(), chainage.end(), place.at) -
                                     chainage.begin() - 1);
  }
  return place;
}

}  // namespace

PlacedDevices PlaceDevices(Network& line, const DeviceTable& table) {
  CheckLine(line);
  const size_t given_nodes = line.nodes.size();
  std::vector<double> chainage(given_nodes, 0);
  for (size_t k = 0; k < line.pipes.size(); ++k) {
    chainage[k + 1] = chainage[k] + line.pipes[k].length;
  }
  std::vector<Place> places;
  for (const Device& device : table.devices) places.push_back(PlaceOf(table, device, chainage));

  // The cuts of each pipe in their order, those within kSameNodeWithin of each other one node.
  std::vector<std::vector<double>> cuts(line.pipes.size());
  for (const Place& place : places) {
    if (!place.given_node) cuts[place.pipe].push_back(place.at);
  }
  for (std::vector<double>& pipe_cuts : cuts) {
    std::sort(pipe_cuts.begin(), pipe_cuts.end());
    pipe_cuts.erase(std::unique(pipe_cuts.begin(), pipe_cuts.end(),
                                [](double a, double b) { return b - a <= kSameNodeWithin; }),
                    pipe_cuts.end());
  }

  // The placed line: each pipe in its pieces, a junction at every cut.
  Network placed;
  placed.liquid = line.liquid;
  PlacedDevices result;
  std::vector<std::vector<int>> cut_nodes(line.pipes.size());
  std::vector<double> placed_chainage;
  auto add_node = [&](double elevation, double at, std::unique_ptr<Element> element) {
    placed_chainage.push_back(at);
    placed.nodes.push_back({elevation, std::move(element)});
    return static_cast<int>(placed.nodes.size()) - 1;
  };
  auto add_pipe = [&](Pipe piece, double piece_length, size_t given) {
    piece.from_node = static_cast<int>(placed.nodes.size()) - 1;
    piece.to_node = piece.from_node + 1;
    piece.length = piece_length;
    placed.pipes.push_back(std::move(piece));
    result.given_pipe.push_back(static_cast<int>(given));
  };
  for (size_t p = 0; p < line.pipes.size(); ++p) {
    const Pipe& pipe = line.pipes[p];
    const double z_in = line.nodes[p].elevation, z_out = line.nodes[p + 1].elevation;
    result.node_of_given_node.push_back(add_node(z_in, chainage[p], nullptr));
    double from = chainage[p];
    for (const double at : cuts[p]) {
      Pipe piece = pipe;
      piece.fittings.clear();  // they sit at the pipe's outlet, in its last piece
      add_pipe(std::move(piece), at - from, p);
      cut_nodes[p].push_back(add_node(z_in + (z_out - z_in) * ((at - chainage[p]) / pipe.length),
                                      at, std::make_unique<Junction>()));
      from = at;
    }
    add_pipe(pipe, cuts[p].empty() ? pipe.length : chainage[p + 1] - from, p);
  }
  result.node_of_given_node.push_back(
      add_node(line.nodes.back().elevation, chainage.back(), nullptr));

  // Each device's node, and no node with two.
  for (size_t d = 0; d < places.size(); ++d) {
    const Place& place = places[d];
    int node = 0;
    if (place.given_node) {
      node = result.node_of_given_node[*place.given_node];
    } else {
      const std::vector<double>& pipe_cuts = cuts[place.pipe];
      const size_t k = static_cast<size_t>(
          std::upper_bound(pipe_cuts.begin(), pipe_cuts.end(), place.at) - pipe_cuts.begin() - 1);
      node = cut_nodes[place.pipe][k];
    }
    for (size_t e = 0; e < d; ++e) {
      if (result.device_node[e] == node) {
        Refuse(table, table.devices[d],
               LocalizedFormat("its node at %g m holds %s of row %d already",
                               placed_chainage[static_cast<size_t>(node)],
                               table.devices[e].name.c_str(), table.devices[e].row));
      }
    }
    result.device_node.push_back(node);
    result.device_chainage.push_back(placed_chainage[static_cast<size_t>(node)]);
  }

  // The elements, made before the line changes so that a refusal leaves it as it was.
  std::vector<std::unique_ptr<Element>> elements;
  for (size_t d = 0; d < places.size(); ++d) {
    const Device& device = table.devices[d];
    const size_t node = static_cast<size_t>(result.device_node[d]);
    const bool first = node == 0;
    // A node as given still holds its element in the line; a cut's is the new junction.
    const Element* holder = places[d].given_node ? line.nodes[*places[d].given_node].element.get()
                                                 : placed.nodes[node].element.get();
    const bool pump = device.kind() == DeviceKind::kPump;
    if (pump && !first && std::get<PumpParameters>(device.parameters).suction_head_m) {
      Refuse(table, device,
             Localized("suction_head_m is for a pump at the line's first node, in place of its "
                       "supply; a pump in line takes its suction from the pipe before it"));
    }
    std::optional<double> supply_head;
    if (pump && first) {
      if (holder != nullptr) supply_head = holder->SteadyHeldHead(0);
      if (!supply_head) {
        Refuse(table, device, Localized("the line's first node holds no head to pump from"));
      }
    } else if (dynamic_cast<const Junction*>(holder) == nullptr) {
      Refuse(table, device,
             LocalizedFormat("its node at %g m holds the line's %s; a device sits at an inner "
                             "node of the line, a pump also at its first in place of the supply",
                             placed_chainage[node],
                             holder != nullptr ? Localized(holder->Name()) : "—"));
    }
    try {
      elements.push_back(
          MakeDeviceElement(device, placed.liquid, placed.nodes[node].elevation, supply_head));
    } catch (const console::Error& error) {
      Refuse(table, device, error.what());
    }
  }

  for (size_t k = 0; k < given_nodes; ++k) {
    placed.nodes[static_cast<size_t>(result.node_of_given_node[k])].element =
        std::move(line.nodes[k].element);
  }
  for (size_t d = 0; d < elements.size(); ++d) {
    placed.nodes[static_cast<size_t>(result.device_node[d])].element = std::move(elements[d]);
  }
  line = std::move(placed);
  return result;
}

}  // namespace moc
