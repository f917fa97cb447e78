// The steady state of a network by the global gradient algorithm (Todini and Pilati, 1988):
// Newton's method on the links' head-loss laws and the junctions' mass balances together, each
// step one sparse symmetric positive definite system for the junctions' heads, after which every
// link's flow follows from its law. Reservoirs and tanks hold their heads; demands are fixed
// outflows, scaled by their pattern's first multiplier and the file's demand multiplier; an
// emitter's outflow grows with its junction's pressure. Check valves, pumps and the pressure and
// flow control valves change their state between the iterations as the heads say.
#pragma once

#include <string>
#include <vector>

#include "network/link_laws.h"
#include "network/network_model.h"

namespace network {

// The file's own TRIALS and ACCURACY (Options) are kept with the model but not applied here: a
// surge study starts from a steady state far tighter than a planning model's.
struct SteadySettings {
  // Σ|Δq| / Σ|q| of an iteration, as the file's ACCURACY means it (Σ|q| taken as 1 l/s at least).
  double relative_flow_tolerance = 1e-8;
  int max_iterations = 200;
  TurbulentFriction turbulent_friction = TurbulentFriction::kSwameeJain;
};

// How a link stands in the steady state.
enum class LinkState { kOpen, kClosed, kActive };

struct SteadyState {
  std::vector<double> heads;          // per node, m
  std::vector<double> flows;          // per link, m³/s, positive from its start node
  std::vector<LinkState> states;      // per link
  std::vector<double> demands;        // per node, m³/s: the fixed outflow at a junction
  std::vector<double> emitter_flows;  // per node, m³/s
  int iterations = 0;
  double relative_flow_change = 0;  // of the last iteration
};

// Throws console::Error with the reason where there is no steady state to give: a network whose
// heads nothing holds (no reservoir or tank), a part of it that reaches none (naming a junction
// there), a pressure valve at a node whose head is held already or that shares its node with
// another, a pressure breaker valve (not modelled), or no convergence in max_iterations: the
// link whose flow changed most in the last iteration, or the link whose state still changed.
SteadyState SolveSteadyState(const NetworkModel& model, const SteadySettings& settings = {});

}  // namespace network
