// What a network run's files and summary say of it: each element's extremes (ENVELOPE.csv), the
// run's figures and its warnings by element id.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/device_series.h"
#include "batch/network_run.h"
#include "moc/cavities.h"
#include "moc/transient.h"

namespace batch {

// The kinds of ENVELOPE.csv and RUN.json, marked console::Translatable for the summary.
const char* NodeKindName(network::NodeKind kind);
const char* LinkKindName(network::LinkKind kind);

// An element's highest and lowest head and pressure with the times first reached.
struct ElementExtremes {
  std::string id;
  const char* kind = "";  // junction, reservoir, tank, pipe, pump, valve
  double head_max = 0, head_max_t = 0, head_min = 0, head_min_t = 0;                  // m, s
  double pressure_max = 0, pressure_max_t = 0, pressure_min = 0, pressure_min_t = 0;  // Pa, s
};

struct NetworkResults {
  std::vector<ElementExtremes> rows;  // the nodes in the file's order, then the links
  std::optional<double> rating;       // Pa
  double end_time = 0;                // s
  double floor_pressure = 0;          // Pa: the vapour pressure's floor
  std::vector<std::pair<std::string, double>> tanks_emptied;  // id, s
  std::optional<std::vector<moc::Cavity>> cavities;           // with vapour cavities
  std::optional<DeviceSeries> devices;                        // of --devices
};

struct NetworkFigures {
  size_t highest = 0, lowest = 0;       // rows of the highest and lowest pressure
  std::vector<size_t> above_rating;     // rows above the rating
  std::optional<double> rating_margin;  // Pa: the rating less the highest pressure
  std::vector<size_t> at_floor;         // rows whose lowest pressure reached the floor
  std::vector<std::string> warnings;    // each a line of the summary, without the prefix
  const NetworkResults* results = nullptr;
};

NetworkFigures ComputeNetworkFigures(const PreparedNetwork& prepared, const moc::Transient& engine,
                                     const NetworkResults& results);

// ENVELOPE.csv of a network run, with its header.
std::string NetworkEnvelopeCsv(const std::vector<ElementExtremes>& rows);

// The summary printed after the run: the highest and lowest pressure by element, the warnings.
std::string NetworkSummaryText(const NetworkFigures& figures);

}  // namespace batch
