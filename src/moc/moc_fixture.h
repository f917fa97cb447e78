// Lines for the engine's tests: pipes in a row from a supply to whatever closes the line.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "moc/network.h"
#include "moc/supply.h"
#include "moc/valve.h"

namespace moc::testing {

inline Liquid Water(double viscosity = 1e-6) { return {1000, 2.1e9, viscosity}; }
// No viscosity and smooth pipes: a line without friction.
inline Liquid InviscidWater(double bulk_modulus = 2.1e9) { return {1000, bulk_modulus, 0}; }

inline std::unique_ptr<Element> SupplyAtHead(const Liquid& liquid, double head) {
  PressureHistory history;
  history.start_pressure = history.final_pressure = head * liquid.SpecificWeight();
  return std::make_unique<Supply>(liquid, 0, history);
}

// An end valve, discharging to head 0, whose open loss passes `velocity` through its bore at a
// head difference `head`.
inline std::unique_ptr<Element> EndValve(double diameter, double velocity, double head,
                                         ValveOpening opening) {
  ValveCharacteristic characteristic;
  characteristic.diameter = diameter;
  characteristic.open_loss = 2 * kGravity * head / (velocity * velocity);
  return std::make_unique<Valve>(std::move(opening), characteristic, 0.0);
}

// Pipes 1 … n in a row, node k between pipe k and k + 1; the caller puts the elements.
inline Network Line(const Liquid& liquid, std::vector<Pipe> pipes) {
  Network network;
  network.liquid = liquid;
  for (size_t k = 0; k < pipes.size(); ++k) {
    pipes[k].from_node = static_cast<int>(k);
    pipes[k].to_node = static_cast<int>(k) + 1;
  }
  network.pipes = std::move(pipes);
  network.nodes.resize(network.pipes.size() + 1);
  return network;
}

// A reservoir at `head`, one pipe, and an end valve that discharges to head 0, passes `velocity`
// at `head` when open, and shuts at once after the start.
inline Network ReservoirPipeValve(const Liquid& liquid, const Pipe& pipe, double head,
                                  double velocity) {
  Network network = Line(liquid, {pipe});
  network.nodes[0].element = SupplyAtHead(liquid, head);
  ValveOpening shut;
  shut.start = 1e-9;
  network.nodes[1].element = EndValve(pipe.diameter, velocity, head, std::move(shut));
  return network;
}

inline Pipe PlainPipe(double length, double diameter, double roughness = 0) {
  Pipe pipe;
  pipe.length = length;
  pipe.diameter = diameter;
  pipe.roughness = roughness;
  return pipe;
}

}  // namespace moc::testing
