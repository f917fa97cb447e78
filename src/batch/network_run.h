// A study's run on a network file (--network): the file read, its steady state solved and the
// characteristics engine's network built from both with the study's events, the transient run
// from the steady state, and its files: ENVELOPE.csv by element, WATCH.csv at the watched
// elements, RUN.json with the network's member, and the summary with its warnings by element.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "batch/options.h"
#include "batch/progress_bar.h"
#include "network/network_model.h"
#include "network/steady_state.h"
#include "network/transient_network.h"

namespace batch {

struct PreparedNetwork {
  network::NetworkModel model;
  network::SteadyState steady;
  network::TransientNetwork built;
  std::vector<int> watched_nodes;           // per watched id: the file node, or −1 for a link
  std::vector<int> watched_links;           // … the file link, or −1 for a node
  std::string modulus_answer;               // as given or read from the answers file, once
  std::optional<moc::DeviceTable> devices;  // of --devices, with the run's values
};

// Reads the network file, solves its steady state and builds the engine's network with the
// events, the wave speeds and the devices; throws console::Error naming the file's line, the steady
// state's reason, the element, the event or the watched id that cannot be taken.
PreparedNetwork PrepareNetwork(const Options& options);

// The same before anything runs, a refusal as a mistake of the command line (UsageError).
void CheckNetworkInput(const Options& options);

// The run and its files (into the output folder, as one commit), then its summary as RunOnce
// prints it.
void RunNetworkOnce(const Options& options, ProgressStyle progress_style);

}  // namespace batch
