// Where the devices of a study's table sit on a network, and the steady state they start from.
//
// A row's column `element` names a junction, where a device beside the line sits, or a pipe, with
// at_m the distance from the pipe's start node (its first node in the file), where any device
// sits: the pipe is cut there into two pieces with a node of the engine between them. A device in
// line changes the steady heads (a pump's gain, a valve's or check valve's loss), so the steady
// state is solved with each such device as a link in series between the pieces, at its law at the
// start (a valve at its opening then, a pump at its speed then), and the heads on either side of
// it are where the transient starts; a device beside the line draws nothing in a steady state.
// The pieces share the pipe's friction and minor loss in proportion to their lengths, so that the
// steady heads of a pipe fall linearly along each piece as the engine's equivalent roughness
// spreads them (network/transient_network.h).
#pragma once

#include <vector>

#include "moc/device_table.h"
#include "moc/liquid.h"
#include "network/network_model.h"
#include "network/steady_state.h"

namespace network {

struct DevicePlace {
  int node = -1;    // the file's junction, or −1 for a device in a pipe:
  int pipe = -1;    // the file's pipe
  double at_m = 0;  // m from the pipe's start node
};

// The kinds that pass the line's flow through them: a check valve, an inline valve, a pump.
bool SitsInLine(moc::DeviceKind kind);

// Each row's place, in the table's order. Throws console::Error naming the table's file, the row
// and the device, then the column and its value: no element, an element the file does not hold, a
// reservoir or tank, a pump or valve of the file, a junction with at_m or with a kind in line, a
// junction joined to a pump or valve without a pipe (naming a pipe there that can take it), a pipe
// without at_m, closed or with a check valve of its own, a distance off the pipe or within
// moc::kSameNodeWithin of one of its ends, a place that holds another device already.
std::vector<DevicePlace> PlaceNetworkDevices(const NetworkModel& model,
                                             const moc::DeviceTable& table);

// The steady heads on either side of a device in a pipe, m (the same for one beside the line).
struct DeviceSides {
  double upstream = 0;
  double downstream = 0;
};

struct SteadyWithDevices {
  SteadyState steady;  // of the file's nodes and links, each pipe's flow that of its pieces
  std::vector<DeviceSides> sides;  // per device of the table; a junction's is its head
};

// The steady state of the network with the devices of its pipes as above. Throws console::Error
// as SolveSteadyState does, and for a pump in a pipe that gives no head at the start.
SteadyWithDevices SolveSteadyStateWithDevices(const NetworkModel& model,
                                              const moc::DeviceTable& table,
                                              const std::vector<DevicePlace>& places,
                                              const moc::Liquid& liquid);

}  // namespace network
