// A network run for the tests of the network's transient: a network file read, its steady state
// solved, the engine's network built from them and started there, and the file's elements found
// by their ids.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "moc/grid.h"
#include "moc/physics_settings.h"
#include "moc/transient.h"
#include "network/inp_reader.h"
#include "network/steady_state.h"
#include "network/transient_network.h"

namespace network::testing {

struct NetworkRun {
  NetworkModel model;
  SteadyState steady;
  TransientNetwork built;
  std::optional<moc::Transient> engine;

  size_t Node(const std::string& id) const {
    for (size_t i = 0; i < model.nodes.size(); ++i) {
      if (model.nodes[i].id == id) return i;
    }
    throw std::runtime_error("no node " + id);
  }
  size_t Link(const std::string& id) const {
    for (size_t k = 0; k < model.links.size(); ++k) {
      if (model.links[k].id == id) return k;
    }
    throw std::runtime_error("no link " + id);
  }
  // m, of the file's node at the engine's time.
  double Head(const std::string& id) const {
    const moc::StepView view{engine->time(), engine->heads(), engine->flows(),
                             engine->node_heads()};
    return NodeHead(built.nodes[Node(id)], *engine, view);
  }
  // The grid of a pipe of the file, and its bore's area (m²).
  const moc::PipeGrid& Grid(const std::string& pipe) const {
    return engine->grid().pipes[static_cast<size_t>(built.link_pipe[Link(pipe)])];
  }
  double Area(const std::string& pipe) const {
    return engine->network().pipes[static_cast<size_t>(built.link_pipe[Link(pipe)])].Area();
  }
  // The node of a pump or valve that sits alone between its two sides.
  const LinkNode& Machine(const std::string& id) const {
    return *built.link_nodes[static_cast<size_t>(built.link_node[Link(id)])];
  }
  // m³/s through a pump or valve, alone at its node or in a station.
  double Flow(const std::string& id) const { return LinkMachineFlow(built, Link(id)); }
  // m³/s at a pipe's first section.
  double PipeFlow(const std::string& pipe) const {
    return engine->flows()[Grid(pipe).first_section];
  }
  // Steps to `time`, calling `watch` after each step.
  void RunTo(
      double time, const std::function<void()>& watch = [] {}) {
    while (engine->time() < time - 1e-9) {
      engine->Step();
      watch();
    }
  }
};

inline std::unique_ptr<NetworkRun> StartNetworkRun(const std::string& text,
                                                   const TransientOptions& options = {},
                                                   const moc::GridSettings& grid = {},
                                                   const moc::PhysicsSettings& physics = {}) {
  auto run = std::make_unique<NetworkRun>();
  run->model = ReadNetworkFile(text, "net.inp");
  run->steady = SolveSteadyState(run->model);
  run->built = BuildTransientNetwork(run->model, run->steady, options);
  run->engine.emplace(std::move(run->built.network), grid, physics);
  run->engine->Start(SteadyStartState(run->built, *run->engine));
  return run;
}

}  // namespace network::testing
