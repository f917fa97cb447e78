// The characteristics engine's network built from a network file and its steady state: pipes
// with their lengths and bores and a friction that loses at the steady flow what the file's
// formula and minor loss lose, junctions that draw their demands, reservoirs that hold their
// heads, tanks whose level follows the flow, pumps, valves and check valves each at a node of
// the engine between the two sides the file joins (or together at one where the file joins them
// to each other without pipes), and the events of a study on named elements.
// The engine starts from the steady heads and flows.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "moc/device_table.h"
#include "moc/network.h"
#include "moc/surge_tank.h"
#include "moc/transient.h"
#include "network/device_places.h"
#include "network/junction_device.h"
#include "network/machine_station.h"
#include "network/network_model.h"
#include "network/node_elements.h"
#include "network/steady_state.h"

namespace network {

// What a study does to a named element during the run.
struct TransientEvent {
  enum class Kind { kValve, kPump, kDemand, kBurst };
  Kind kind = Kind::kValve;
  std::string element;
  double start_s = 0;
  double duration_s = 0;  // a valve's closing
  double value = 0;       // a demand's new flow (m³/s) or a burst's area (m²)
};

// The study's part of the build.
struct TransientOptions {
  double bulk_modulus = 2.1e9;  // Pa: the wave speed √(K/ρ) of a pipe given none
  bool pressure_dependent_demands = false;
  std::vector<TransientEvent> events;
  std::map<std::string, double> wave_speeds;  // m/s by pipe id
  double pump_speed_rpm = 1480;
  bool vapour_cavities = false;  // the run's cavitation: else the floor
  // s: a control valve's full stroke, which bounds how fast it follows its control; 0: ideal.
  double control_valve_stroke_s = 0;
  // The study's devices, each at the junction or in the pipe its row names
  // (network/device_places.h), and per device the steady heads at its place
  // (SolveSteadyStateWithDevices); without them a device in a pipe takes the heads along the pipe
  // of the steady state given, which holds for one beside the line only.
  const moc::DeviceTable* devices = nullptr;
  const std::vector<DeviceSides>* device_sides = nullptr;
};

// The discharge coefficient of a burst's opening, a sharp-edged orifice's.
inline constexpr double kBurstDischargeCoefficient = 0.6;

// Where a result of one of the file's nodes is found in the engine's run.
struct NodeInEngine {
  enum class Where { kNode, kPipeEnd, kHeld, kStationSide };
  Where where = Where::kHeld;
  int node = -1;        // kNode: the engine's node; kStationSide: the station's
  int side = -1;        // kStationSide: the station's side that is this node
  int pipe = -1;        // kPipeEnd: the engine's pipe whose end section has the node's head
  bool outlet = false;  // … at its outlet, else its inlet
  double head = 0;      // m: the steady head, which a kHeld node keeps
};

struct TransientNetwork {
  moc::Network network;
  std::vector<NodeInEngine> nodes;  // per file node
  std::vector<int> link_pipe;       // per file link: its engine pipe, −1 for none (a closed pipe)
  std::vector<int> link_node;       // per file link: the engine node of its pump, valve or check
  // Per file link: its engine pipes from its start, more than one where devices cut it (then
  // link_pipe is the first).
  std::vector<std::vector<int>> link_pieces;
  // Per engine node, the pump's, valve's or check valve's node there, else null; and the tank.
  std::vector<const LinkNode*> link_nodes;
  // Per engine node, the station of pumps and valves joined without pipes there, else null; and
  // per file link, its machine's place among its station's, or −1.
  std::vector<const MachineStation*> stations;
  std::vector<int> station_machine;
  std::vector<const moc::SurgeTank*> tanks;
  std::vector<int> tank_of_node;  // per engine node, the file node of its tank or −1
  // Per device of the table, in its order: its engine node, the device's element, the junction
  // whose demand leaves the node beside it (null in a pipe) and its place.
  std::vector<int> device_node;
  std::vector<const moc::Element*> device_elements;
  std::vector<const JunctionDevice*> device_junctions;
  std::vector<DevicePlace> device_places;
  // Pipes whose friction does not lose within 1 % what the file's formula loses at their
  // steady flow (the engine's laws reach no such factor there): id and the relative difference.
  std::vector<std::pair<std::string, double>> friction_misfits;
  // The steady start, per engine pipe and node.
  std::vector<double> pipe_flow, pipe_inlet_head, pipe_outlet_head, node_head;
};

// The file's liquid in the engine: its specific gravity and viscosity, and the modulus given.
moc::Liquid LiquidOf(const NetworkModel& model, double bulk_modulus);

// Throws console::Error naming the element and the value: an element that the transient cannot
// take (a pump without a head curve, a tank joined by pipes and by a pump or valve without one,
// a pump between reservoirs), an event on an element the file does not hold or of another kind,
// a wave speed of a pipe the file does not hold or not below √(K/ρ); and a device's row as
// PlaceNetworkDevices refuses it, or on both sides of a pump or valve joined without pipes.
TransientNetwork BuildTransientNetwork(const NetworkModel& model, const SteadyState& steady,
                                       const TransientOptions& options);

// The engine's start at the steady state: each pipe's sections on the straight line between its
// ends' heads (its friction's gradient at the steady flow), the flow the same all along.
moc::LineState SteadyStartState(const TransientNetwork& built, const moc::Transient& engine);

// The pump, valve or check valve of a file link and its flow (m³/s, forward) in the step last
// solved; null and 0 for a link without one.
const moc::Element* LinkMachine(const TransientNetwork& built, size_t link);
double LinkMachineFlow(const TransientNetwork& built, size_t link);

// The head of a file node in a step's view.
double NodeHead(const NodeInEngine& node, const moc::Transient& engine, const moc::StepView& view);

}  // namespace network
