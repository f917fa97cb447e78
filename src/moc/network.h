// The line or network as read: the liquid, the pipes and the nodes that join their ends, each
// node with the element that sits there.
#pragma once

#include <memory>
#include <vector>

#include "moc/element.h"
#include "moc/liquid.h"
#include "moc/pipe.h"

namespace moc {

struct Node {
  double elevation = 0;  // m: pressure is ρ·g·(head − elevation)
  std::unique_ptr<Element> element;
};

struct Network {
  Liquid liquid;
  std::vector<Pipe> pipes;  // numbered from 1 in messages, in this order
  std::vector<Node> nodes;  // numbered from 1 in messages; Pipe's from_node/to_node count from 0
};

// Refuses, with console::Error naming the pipe or node and the value, a liquid, a pipe or a node
// that leaves the physics without meaning: no pipe at all, a density, modulus or bore of 0 or less,
// a negative viscosity or roughness, a wall without a modulus, a pipe end at no node, a node
// without an element or with more or fewer pipe ends than its element joins.
void CheckNetwork(const Network& network);

}  // namespace moc
