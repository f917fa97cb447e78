// The devices of a table put on a line, each as the element of its node.
//
// A device given by its chainage sits at a node inserted there, the pipe split in two pieces
// (the fittings stay at the outlet of the second, the elevation goes linearly along the pipe as
// the engine's sections take it): a device's place decides when a wave reaches it and what it
// reflects, and the nearest node may lie half a pipe away. Within kSameNodeWithin of a node it
// takes that node, so that a chainage rounded in a table does not cut a piece so short that the
// grid's common step would have to shrink to it.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "moc/device_table.h"
#include "moc/network.h"

namespace moc {

inline constexpr double kSameNodeWithin = 0.5;  // m

struct PlacedDevices {
  // The node of the placed line that each node of the line as given became.
  std::vector<int> node_of_given_node;
  // The pipe of the line as given that each pipe of the placed line is a piece of.
  std::vector<int> given_pipe;
  // Per device of the table, in its order: its node and its chainage (m).
  std::vector<int> device_node;
  std::vector<double> device_chainage;
};

// `line`: pipe k from node k to node k + 1, its first node holding the supply and a junction at
// every inner node. A device sits at an inner node in place of its junction, a pump also at the
// first node in place of the supply, its suction reservoir then at the supply's head at time 0
// unless its row gives suction_head_m. Throws console::Error naming the table's file, the row
// and the device for a place off the line, a node that holds something else or another device,
// or an element that refuses its parameters; the line is left as it was.
PlacedDevices PlaceDevices(Network& line, const DeviceTable& devices);

// The device's element at a node of that elevation (m); a pump without a pipe before it draws
// from supply_head. Throws console::Error when the element refuses the row's parameters.
std::unique_ptr<Element> MakeDeviceElement(const Device& device, const Liquid& liquid,
                                           double elevation, std::optional<double> supply_head);

}  // namespace moc
