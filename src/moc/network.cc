// The checks of a network before its grid is made.
#include "moc/network.h"

#include <string>

#include "console/error.h"
#include "console/message_catalog.h"

namespace moc {
namespace {

void Require(bool holds, const std::string& message) {
  if (!holds) throw console::Error(message);
}

}  // namespace

void CheckNetwork(const Network& network) {
  using console::Localized;
  using console::LocalizedFormat;
  const Liquid& liquid = network.liquid;
  Require(liquid.density > 0,
          LocalizedFormat("the liquid's density must be greater than zero, not %g kg/m³",
                          liquid.density));
  Require(liquid.bulk_modulus > 0,
          LocalizedFormat("the liquid's bulk modulus must be greater than zero, not %g Pa",
                          liquid.bulk_modulus));
  Require(liquid.kinematic_viscosity >= 0,
          LocalizedFormat("the liquid's viscosity must not be negative, not %g m²/s",
                          liquid.kinematic_viscosity));
  Require(!network.pipes.empty(), Localized("the network has no pipe"));
  const int node_count = static_cast<int>(network.nodes.size());
  std::vector<int> end_counts(network.nodes.size());
  for (size_t k = 0; k < network.pipes.size(); ++k) {
    const Pipe& pipe = network.pipes[k];
    const int number = static_cast<int>(k) + 1;
    Require(pipe.length > 0,
            LocalizedFormat("pipe %d: the length must be greater than zero, not %g m", number,
                            pipe.length));
    Require(pipe.diameter > 0,
            LocalizedFormat("pipe %d: the diameter must be greater than zero, not %g m", number,
                            pipe.diameter));
    Require(pipe.roughness >= 0,
            LocalizedFormat("pipe %d: the roughness must not be negative, not %g m", number,
                            pipe.roughness));
    Require(pipe.wall_thickness <= 0 || (pipe.pipe_modulus > 0 && pipe.support_factor >= 0),
            LocalizedFormat("pipe %d: a wall of %g m needs a pipe modulus greater than zero and a "
                            "support factor of zero or more, not %g Pa and %g",
                            number, pipe.wall_thickness, pipe.pipe_modulus, pipe.support_factor));
    for (size_t j = 0; j < pipe.fittings.size(); ++j) {
      Require(pipe.fittings[j].diameter > 0 && pipe.fittings[j].loss_coefficient >= 0,
              LocalizedFormat("pipe %d, fitting %d: the diameter must be greater than zero and "
                              "the loss coefficient not negative, not %g m and %g",
                              number, static_cast<int>(j) + 1, pipe.fittings[j].diameter,
                              pipe.fittings[j].loss_coefficient));
    }
    for (int node : {pipe.from_node, pipe.to_node}) {
      Require(node >= 0 && node < node_count,
              LocalizedFormat("pipe %d: node %d does not exist (the network has %d nodes)", number,
                              node + 1, node_count));
      ++end_counts[node];
    }
  }
  for (int n = 0; n < node_count; ++n) {
    const Element* element = network.nodes[n].element.get();
    Require(element != nullptr, LocalizedFormat("node %d: no element sits there", n + 1));
    Require(element->Accepts(end_counts[n]),
            LocalizedFormat("node %d: a %s cannot join %d pipe ends", n + 1,
                            Localized(element->Name()), end_counts[n]));
  }
}

}  // namespace moc
