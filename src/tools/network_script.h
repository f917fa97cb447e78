// The gnuplot script of a network run's pictures: the map of the network, every link drawn from
// its start node through its vertices to its end node and coloured by its highest pressure on a
// scale that marks the rating, the pumps, valves, reservoirs and tanks with marks of their own
// and the devices and the elements of events marked and named; and the highest and the lowest
// pressure of every element, in order of the highest. The map stays legible at thousands of
// links: ids are written only on a small network, on a large one only the extremes'. With
// WATCH.csv, the pressures at the watched elements against time.
#pragma once

#include "tools/network_run.h"
#include "tools/plot_script.h"

namespace tools {

// At most this many nodes are named on the map; beyond, only the extremes and what is marked.
inline constexpr size_t kNamedNodes = 30;
// The extremes picture names every element along its axis up to this many.
inline constexpr size_t kNamedElements = 40;

// True when at least one link has coordinates at both ends, so that there is a map to draw.
bool HasMap(const NetworkRun& run);

// map (when HasMap), extremes, and watch (when WATCH.csv holds pressures).
Script NetworkScript(const NetworkRun& run, PictureFormat format);

}  // namespace tools
