// A network run's folder read whole for the pictures and the report: RUN.json's network member
// (the map, the events, the devices, the rating) and ENVELOPE.csv by element, checked against
// each other so that the files of two runs are not drawn as one. A folder is a network run's
// when its RUN.json has the member "network"; it has no REZULT.BAS or AUDAR.BAS.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/plot_data.h"

namespace tools {

struct NetworkNode {
  std::string id;
  std::string kind;            // junction, reservoir or tank
  std::optional<double> x, y;  // none without the file's [COORDINATES]
};

struct NetworkLink {
  std::string id;
  std::string kind;  // pipe, pump or valve
  std::string from, to;
  std::vector<std::pair<double, double>> vertices;  // between its ends, in order
};

struct NetworkEvent {
  std::string element, kind, action;
  double start = 0;                // s
  std::optional<double> duration;  // s; none for what happens at once
};

struct NetworkDevice {
  std::string name, kind;
  std::string at;  // a node's or a link's id
  // In a pipe: its distance from the pipe's start (m) and that as a part of the pipe's length.
  std::optional<double> at_m;
  std::optional<double> along;
};

// A row of ENVELOPE.csv: a node's extremes, or a link's over its grid sections (a pump's and a
// valve's over their two end nodes).
struct ElementEnvelope {
  int line = 0;  // of the file
  std::string element, kind;
  Number head_max, head_max_time, head_min, head_min_time;                  // m, s
  Number pressure_max, pressure_max_time, pressure_min, pressure_min_time;  // kPa, s
};

// WATCH.csv: the time, then per watched element its columns, each named ID.quantity_unit
// (J12.pressure_kPa); a row per sample.
struct WatchTable {
  std::vector<std::string> columns;  // after t_s
  std::vector<NumberRow> rows;       // t, then a value per column
};

struct NetworkRun {
  // RUN.json beside the network member: who ran it, its settings as written and its warnings,
  // each the member's name and its text.
  std::string program, version, engine;
  std::vector<std::pair<std::string, std::string>> settings;
  std::vector<std::pair<std::string, std::string>> warnings;
  std::string file;                // the network's input file, as given to the run
  std::optional<double> rating;    // kPa
  std::vector<NetworkNode> nodes;  // junctions, reservoirs, tanks
  std::vector<NetworkLink> links;  // pipes, pumps, valves
  std::vector<NetworkEvent> events;
  std::vector<NetworkDevice> devices;
  std::vector<std::string> watch;
  std::vector<ElementEnvelope> envelope;  // in the file's order
  std::optional<WatchTable> watch_table;  // when the run had --watch

  // By id, or none.
  const NetworkNode* Node(const std::string& id) const;
  const NetworkLink* Link(const std::string& id) const;
  const ElementEnvelope* Envelope(const std::string& id) const;

  std::map<std::string, size_t> node_index, link_index, envelope_index;
};

// The folder's run when it is a network's (WATCH.csv read when it is there), none when it is not
// (no RUN.json, or one without the member "network"). A file that is not what the batch program
// writes, or files that do not belong together, throw console::Error naming the file, the member or
// line, and what is wrong.
std::optional<NetworkRun> ReadNetworkRun(const std::string& folder);

}  // namespace tools
