// A water network as its input file describes it, in SI throughout: the nodes (junctions with
// their demands, reservoirs, tanks), the links (pipes, pumps, valves) between them, the head-loss
// formula and liquid the file chose, and the drawing of its map. Plain data: the reader fills it,
// the steady state and later the transient read it.
#pragma once

#include <string>
#include <vector>

namespace network {

// The pipes' head-loss formula of the whole file, which also says what their roughness means.
enum class HeadLossFormula {
  kHazenWilliams,  // roughness: the coefficient C
  kDarcyWeisbach,  // roughness: the wall's absolute roughness, m
  kChezyManning,   // roughness: Manning's n, s/m^(1/3)
};

// A point of a curve, both values in SI (a pump's flow in m³/s and head in m, a tank's depth in m
// and volume in m³, a valve's flow in m³/s and head loss in m).
struct CurvePoint {
  double x = 0;
  double y = 0;
};

struct Demand {
  double base = 0;       // m³/s, outflow; negative is an inflow
  std::string pattern;   // the pattern that scales it, empty for the file's default
  std::string category;  // the comment after it in [DEMANDS], as named there
};

enum class NodeKind { kJunction, kReservoir, kTank };

struct Node {
  std::string id;
  NodeKind kind = NodeKind::kJunction;
  double elevation = 0;  // m; a reservoir's is its head
  // A junction's demands: its [JUNCTIONS] demand, or the lines of [DEMANDS] in its place.
  std::vector<Demand> demands;
  std::string pattern;  // a reservoir's head pattern; empty: none
  // An emitter at a junction: outflow = emitter_coefficient · (pressure head, m)^exponent.
  double emitter_coefficient = 0;  // m³/s per m^exponent; 0 is none
  // A tank: levels above its elevation, its cylinder or its volume curve.
  double initial_level = 0;              // m
  double minimum_level = 0;              // m
  double maximum_level = 0;              // m
  double tank_diameter = 0;              // m
  double minimum_volume = 0;             // m³
  std::vector<CurvePoint> volume_curve;  // depth m → volume m³; empty: a cylinder
  bool can_overflow = false;
};

enum class LinkKind { kPipe, kPump, kValve };

enum class ValveType { kPRV, kPSV, kPBV, kFCV, kTCV, kGPV };

// How a link starts: a pipe with a check valve is open one way; a valve given a fixed status in
// [STATUS] no longer acts on its setting.
enum class LinkStatus { kOpen, kClosed, kCheckValve, kActive };

struct Link {
  std::string id;
  LinkKind kind = LinkKind::kPipe;
  int from_node = 0;  // index into NetworkModel::nodes; positive flow runs from here
  int to_node = 0;
  LinkStatus status = LinkStatus::kOpen;
  double diameter = 0;    // m, a pipe's or a valve's
  double minor_loss = 0;  // velocity heads at the diameter
  // A pipe.
  double length = 0;     // m
  double roughness = 0;  // as HeadLossFormula says
  // A pump: a head curve (flow m³/s → head m) or a constant power.
  std::vector<CurvePoint> head_curve;
  double power = 0;  // W; used when there is no head curve
  double speed = 1;  // relative
  std::string speed_pattern;
  // A valve: its setting in SI — a pressure valve's pressure as a head of the liquid (m), a flow
  // control valve's flow (m³/s), a throttle's loss coefficient; a general valve's loss curve.
  ValveType valve_type = ValveType::kPRV;
  double setting = 0;
  std::vector<CurvePoint> loss_curve;  // flow m³/s → head loss m
};

struct Pattern {
  std::string id;
  std::vector<double> multipliers;
};

struct MapPoint {
  double x = 0;
  double y = 0;
};

struct Options {
  HeadLossFormula head_loss = HeadLossFormula::kHazenWilliams;
  double kinematic_viscosity = 1.0e-6;  // m²/s (the file's relative viscosity × 1 cSt)
  double specific_gravity = 1;
  double flow_to_si = 1;  // m³/s per the file's flow unit, for flows given beside the file
  double demand_multiplier = 1;
  double emitter_exponent = 0.5;
  std::string default_pattern = "1";
  int trials = 200;         // the file's iteration limit
  double accuracy = 0.001;  // the file's relative flow change to stop at
};

struct NetworkModel {
  std::string title;  // the lines of [TITLE], joined by line ends
  Options options;
  std::vector<Node> nodes;  // junctions, reservoirs and tanks in the order of the file
  std::vector<Link> links;  // pipes, pumps and valves in the order of the file
  std::vector<Pattern> patterns;
  std::vector<MapPoint> coordinates;            // per node; absent where has_coordinates is false
  std::vector<bool> has_coordinates;            // per node
  std::vector<std::vector<MapPoint>> vertices;  // per link, in order from its start node
  // One sentence naming what the file holds and the model leaves out, empty if nothing.
  std::string not_modelled;

  // The pattern's multiplier for the first period (the steady state's), 1 where the pattern is
  // not defined: a missing default pattern leaves demands constant.
  double FirstMultiplier(const std::string& pattern_id) const;
};

}  // namespace network
