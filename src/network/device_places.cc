// The places of a study's devices on a network, and its steady state with them.
#include "network/device_places.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "console/error.h"
#include "console/message_catalog.h"
#include "moc/device_placement.h"
#include "network/junction_device.h"
#include "network/units.h"

namespace network {
namespace {

using console::Localized;
using console::LocalizedFormat;

// A pump's gain in the steady state: its curve at the start's speed read at this many flows from
// none to where it gives no more head, then solved again with a point at the flow found until the
// gain there is the element's within kPumpGainMet (m), in kPumpRounds at most.
constexpr int kPumpCurvePoints = 32;
constexpr double kPumpGainMet = 1e-9;
constexpr int kPumpRounds = 8;
// m: a check valve's pipe, whose friction over this length is lost beside its minor loss.
constexpr double kCheckValveLength = 1e-6;

int FindNode(const NetworkModel& model, const std::string& id) {
  for (size_t i = 0; i < model.nodes.size(); ++i) {
    if (model.nodes[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

int FindLink(const NetworkModel& model, const std::string& id) {
  for (size_t k = 0; k < model.links.size(); ++k) {
    if (model.links[k].id == id) return static_cast<int>(k);
  }
  return -1;
}

DevicePlace PipePlace(const NetworkModel& model, const moc::DeviceTable& table,
                      const moc::Device& device, int k) {
  const Link& pipe = model.links[static_cast<size_t>(k)];
  const char* id = pipe.id.c_str();
  if (pipe.kind != LinkKind::kPipe) {
    RefuseDevice(table, device,
                 LocalizedFormat("element %s: a pump or valve of the network file; a device sits "
                                 "at a junction or in a pipe",
                                 id));
  }
  if (!device.at_m) {
    RefuseDevice(table, device,
                 LocalizedFormat("element %s: a pipe; give at_m, the distance from its start node "
                                 "%s",
                                 id, model.nodes[static_cast<size_t>(pipe.from_node)].id.c_str()));
  }
  if (pipe.status == LinkStatus::kClosed) {
    RefuseDevice(table, device,
                 LocalizedFormat("element %s: the pipe is closed in the network file", id));
  }
  if (pipe.status == LinkStatus::kCheckValve) {
    RefuseDevice(table, device,
                 LocalizedFormat("element %s: the pipe has a check valve of the network file; "
                                 "a device sits in a pipe without one",
                                 id));
  }
  const double at = *device.at_m;
  if (!(at > 0 && at < pipe.length)) {
    RefuseDevice(table, device,
                 LocalizedFormat("at_m %g: off pipe %s, which is %g m long", at, id, pipe.length));
  }
  const bool near_start = at <= moc::kSameNodeWithin;
  if (near_start || pipe.length - at <= moc::kSameNodeWithin) {
    const Node& end = model.nodes[static_cast<size_t>(near_start ? pipe.from_node : pipe.to_node)];
    RefuseDevice(
        table, device,
        LocalizedFormat(
            near_start
                ? console::Translatable("at_m %g: within %g m of the start of pipe %s, node %s; "
                                        "a device there belongs at that node")
                : console::Translatable("at_m %g: within %g m of the end of pipe %s, node %s; a "
                                        "device there belongs at that node"),
            at, moc::kSameNodeWithin, id, end.id.c_str()));
  }
  if (device.kind() == moc::DeviceKind::kPump &&
      std::get<moc::PumpParameters>(device.parameters).suction_head_m) {
    RefuseDevice(table, device,
                 Localized("suction_head_m: a pump in a pipe takes its suction from the pipe's "
                           "piece before it"));
  }
  return {-1, k, at};
}

}  // namespace

bool SitsInLine(moc::DeviceKind kind) {
  return kind == moc::DeviceKind::kCheckValve || kind == moc::DeviceKind::kPump ||
         kind == moc::DeviceKind::kInlineValve;
}

std::vector<DevicePlace> PlaceNetworkDevices(const NetworkModel& model,
                                             const moc::DeviceTable& table) {
  std::vector<DevicePlace> places;
  for (size_t d = 0; d < table.devices.size(); ++d) {
    const moc::Device& device = table.devices[d];
    if (!device.element) {
      RefuseDevice(table, device,
                   Localized("on a network a device sits at a junction or in a pipe: give its id "
                             "in the column element, a pipe's with at_m"));
    }
    const std::string& id = *device.element;
    const int node = FindNode(model, id);
    if (node < 0) {
      const int link = FindLink(model, id);
      if (link < 0) {
        RefuseDevice(table, device,
                     LocalizedFormat("element %s: the network file has no such junction or pipe",
                                     id.c_str()));
      }
      places.push_back(PipePlace(model, table, device, link));
    } else {
      if (model.nodes[static_cast<size_t>(node)].kind != NodeKind::kJunction) {
        RefuseDevice(table, device,
                     LocalizedFormat("element %s: a reservoir or tank of the network file; a "
                                     "device sits at a junction or in a pipe",
                                     id.c_str()));
      }
      if (device.at_m) {
        RefuseDevice(table, device,
                     LocalizedFormat("at_m %g: element %s is a junction; at_m places a device "
                                     "in a pipe",
                                     *device.at_m, id.c_str()));
      }
      if (SitsInLine(device.kind())) {
        RefuseDevice(table, device,
                     LocalizedFormat("kind %s: it sits in line, in a pipe (element and at_m); at a "
                                     "junction a device sits beside it (air_vessel, surge_tank, "
                                     "one_way_tank, relief_valve, air_valve)",
                                     moc::KindName(device.kind())));
      }
      places.push_back({node, -1, 0});
    }
    const DevicePlace& place = places.back();
    for (size_t e = 0; e < d; ++e) {
      const DevicePlace& other = places[e];
      const bool same = place.node >= 0
                            ? other.node == place.node
                            : other.pipe == place.pipe &&
                                  std::fabs(other.at_m - place.at_m) <= moc::kSameNodeWithin;
      if (!same) continue;
      const moc::Device& holder = table.devices[e];
      RefuseDevice(
          table, device,
          place.node >= 0
              ? LocalizedFormat("element %s: the junction holds %s of row %d already", id.c_str(),
                                holder.name.c_str(), holder.row)
              : LocalizedFormat("at_m %g: pipe %s holds %s of row %d at %g m already", place.at_m,
                                id.c_str(), holder.name.c_str(), holder.row, other.at_m));
    }
  }
  return places;
}

namespace {

// The network for the steady state: each pipe with devices cut into its pieces, a junction of no
// demand at each cut, the devices in line as links between two such junctions.
class SeriesModel {
 public:
  SeriesModel(const NetworkModel& model, const moc::DeviceTable& table,
              const std::vector<DevicePlace>& places, const moc::Liquid& liquid)
      : model_(model), table_(table), places_(places), liquid_(liquid), series_(model) {
    upstream_.assign(places.size(), -1);
    downstream_.assign(places.size(), -1);
    device_link_.assign(places.size(), -1);
    for (size_t k = 0; k < model.links.size(); ++k) Cut(k);
  }

  const NetworkModel& model() const { return series_; }
  int upstream(size_t d) const { return upstream_[d]; }
  int downstream(size_t d) const { return downstream_[d]; }

  // Puts a point of each pump's curve at its steady flow, so that the steady state's gain there is
  // the element's; whether every pump's was already within kPumpGainMet.
  bool MeetPumpsAt(const SteadyState& steady) {
    bool met = true;
    for (size_t d = 0; d < places_.size(); ++d) {
      if (device_link_[d] < 0 || table_.devices[d].kind() != moc::DeviceKind::kPump) continue;
      Link& pump = series_.links[static_cast<size_t>(device_link_[d])];
      const double flow = steady.flows[static_cast<size_t>(device_link_[d])];
      std::vector<CurvePoint>& curve = pump.head_curve;
      if (!(flow > 0 && flow < curve.back().x)) continue;
      const double gain = Gain(d, flow);
      if (std::fabs(PiecewiseLinear(curve, flow).y - gain) <= kPumpGainMet) continue;
      met = false;
      // A point next to the flow moves to it, so that the flows stay apart.
      const double spacing = curve[1].x - curve[0].x;
      const auto at = std::lower_bound(curve.begin(), curve.end(), flow,
                                       [](const CurvePoint& p, double q) { return p.x < q; });
      if (at->x - flow < 1e-3 * spacing) {
        *at = {flow, gain};
      } else if (flow - std::prev(at)->x < 1e-3 * spacing) {
        *std::prev(at) = {flow, gain};
      } else {
        curve.insert(at, {flow, gain});
      }
    }
    return met;
  }

 private:
  double Gain(size_t d, double flow) const { return -elements_[d]->SteadyHeadLoss(0, flow); }

  void Cut(size_t k) {
    std::vector<size_t> here;
    for (size_t d = 0; d < places_.size(); ++d) {
      if (places_[d].pipe == static_cast<int>(k)) here.push_back(d);
    }
    if (here.empty()) return;
    std::sort(here.begin(), here.end(),
              [&](size_t a, size_t b) { return places_[a].at_m < places_[b].at_m; });
    const Link pipe = model_.links[k];
    const double z_from = model_.nodes[static_cast<size_t>(pipe.from_node)].elevation;
    const double z_to = model_.nodes[static_cast<size_t>(pipe.to_node)].elevation;
    // The pipe's own link becomes its first piece, so that the file's link keeps its flow.
    size_t piece = k;
    double from = 0;
    for (const size_t d : here) {
      const double at = places_[d].at_m;
      const double elevation = z_from + (z_to - z_from) * (at / pipe.length);
      const int up = AddJunction(pipe.id, elevation);
      EndPiece(piece, pipe, at - from, up);
      int down = up;
      if (SitsInLine(table_.devices[d].kind())) {
        down = AddJunction(pipe.id, elevation);
        device_link_[d] = static_cast<int>(series_.links.size());
        series_.links.push_back(DeviceLink(d, pipe, up, down));
      }
      upstream_[d] = up;
      downstream_[d] = down;
      piece = series_.links.size();
      Link next = pipe;
      next.from_node = down;
      series_.links.push_back(next);
      from = at;
    }
    EndPiece(piece, pipe, pipe.length - from, pipe.to_node);
  }

  void EndPiece(size_t piece, const Link& pipe, double length, int to_node) {
    Link& link = series_.links[piece];
    link.to_node = to_node;
    link.length = length;
    link.minor_loss = pipe.minor_loss * (length / pipe.length);
  }

  int AddJunction(const std::string& pipe_id, double elevation) {
    Node node;
    node.id = pipe_id;  // a message of the steady state names the pipe
    node.elevation = elevation;
    series_.nodes.push_back(node);
    series_.has_coordinates.push_back(false);
    series_.coordinates.push_back({});
    return static_cast<int>(series_.nodes.size()) - 1;
  }

  Link DeviceLink(size_t d, const Link& pipe, int up, int down) {
    const moc::Device& device = table_.devices[d];
    if (elements_.size() <= d) elements_.resize(places_.size());
    try {
      elements_[d] = moc::MakeDeviceElement(device, liquid_, 0, std::nullopt);
    } catch (const console::Error& refusal) {
      RefuseDevice(table_, device, refusal.what());
    }
    const moc::Element& element = *elements_[d];
    Link link;
    link.id = device.name;
    link.from_node = up;
    link.to_node = down;
    link.diameter = pipe.diameter;
    if (device.kind() == moc::DeviceKind::kPump) {
      link.kind = LinkKind::kPump;
      // The gain from no flow to where it ends, read from the element itself.
      double top = std::get<moc::PumpParameters>(device.parameters).curve.x.back();
      for (int n = 0; n < 60 && Gain(d, top) > 0; ++n) top *= 2;
      if (!(Gain(d, 0) > 0)) {
        RefuseDevice(table_, device,
                     Localized("a pump in a pipe gives no head at the start, so the network has "
                               "no steady state with it"));
      }
      for (int n = 0; n <= kPumpCurvePoints; ++n) {
        const double q = top * n / kPumpCurvePoints;
        link.head_curve.push_back({q, std::max(Gain(d, q), 0.0)});
      }
      return link;
    }
    // A valve or check valve loses r·q|q|: ζ = r·2g·A² at the pipe's bore, a throttle's; a check
    // valve's as the minor loss of a pipe with a check valve and next to no length, which shuts
    // against a flow backwards.
    const double area = std::numbers::pi / 4 * pipe.diameter * pipe.diameter;
    const double loss =
        element.SteadyPasses(0) ? element.SteadyHeadLoss(0, 1) * 2 * kGravity * area * area : 0;
    if (device.kind() == moc::DeviceKind::kCheckValve) {
      link.kind = LinkKind::kPipe;
      link.status = LinkStatus::kCheckValve;
      link.length = kCheckValveLength;
      link.roughness = pipe.roughness;
      link.minor_loss = loss;
      return link;
    }
    link.kind = LinkKind::kValve;
    link.valve_type = ValveType::kTCV;
    link.status = element.SteadyPasses(0) ? LinkStatus::kOpen : LinkStatus::kClosed;
    link.setting = loss;
    return link;
  }

  const NetworkModel& model_;
  const moc::DeviceTable& table_;
  const std::vector<DevicePlace>& places_;
  const moc::Liquid& liquid_;
  NetworkModel series_;
  std::vector<int> upstream_, downstream_, device_link_;
  std::vector<std::unique_ptr<moc::Element>> elements_;
};

}  // namespace

SteadyWithDevices SolveSteadyStateWithDevices(const NetworkModel& model,
                                              const moc::DeviceTable& table,
                                              const std::vector<DevicePlace>& places,
                                              const moc::Liquid& liquid) {
  SeriesModel series(model, table, places, liquid);
  SteadyWithDevices result;
  result.steady = SolveSteadyState(series.model());
  bool pumps = false;
  for (size_t d = 0; d < places.size(); ++d) {
    pumps = pumps || (places[d].pipe >= 0 && table.devices[d].kind() == moc::DeviceKind::kPump);
  }
  for (int round = 0; pumps && round < kPumpRounds && !series.MeetPumpsAt(result.steady); ++round) {
    result.steady = SolveSteadyState(series.model());
  }
  SteadyState& steady = result.steady;
  for (size_t d = 0; d < places.size(); ++d) {
    const int up = places[d].pipe >= 0 ? series.upstream(d) : places[d].node;
    const int down = places[d].pipe >= 0 ? series.downstream(d) : places[d].node;
    result.sides.push_back(
        {steady.heads[static_cast<size_t>(up)], steady.heads[static_cast<size_t>(down)]});
  }
  steady.heads.resize(model.nodes.size());
  steady.demands.resize(model.nodes.size());
  steady.emitter_flows.resize(model.nodes.size());
  steady.flows.resize(model.links.size());
  steady.states.resize(model.links.size());
  return result;
}

}  // namespace network
