// The method of characteristics over a network of pipes: along each pipe's C⁺ and C⁻
//   H_P = C_P − B·Q_P,  C_P = H_A + B·Q_A − R·Q_A|Q_A|,
//   H_P = C_M + B·Q_P,  C_M = H_B − B·Q_B + R·Q_B|Q_B|,
// B = a/(g·A) and R·Q|Q| the friction of one reach at the flow of the time level before
// (quasi-steady), with Brunone's term where the friction is unsteady (unsteady_friction.h).
// Interior sections take both; at a node the element decides with the characteristics of its
// pipe ends, but where the element says its node is a plain mass balance (PlainBalance) the
// engine solves it alone, to the same floats, to spare a call at every node and step. Where the
// head would fall below the vapour pressure's, the floor holds it there, or a cavity opens
// (physics_settings.h).
//
// A cavity at a section holds the head at the vapour head H_v and parts the section's flow in
// two: Q_u = (C_P − H_v)/B arrives from upstream, Q = (H_v − C_M)/B leaves downstream (the
// section's C⁻ starts with Q_u, its C⁺ with Q), and the cavity's volume follows
// V' = V + Δt·(Q' − Q_u'), by the new flows alone, so that a collapse leaves nothing over for the
// step after. Where V' would not be positive the cavity collapses within the step: the head is
// the one at which the flows close V to nothing exactly, H_P = (C_P + C_M)/2 − B·V/(2Δt), and the
// next step is the liquid's again. At a node the element gives the flows at H_v
// (Element::SolveAtCavity) and a collapse takes the head at which what they leave of V is nothing.
// At an element in line each side holds a cavity of its own (Element::SolveSides): the side
// whose head would fall below the vapour's is held there, the element's flow follows from the
// two sides' heads, and a side's collapse takes its head as a node's does, the other side held or
// following its characteristics as it stands. The volumes add up to what the liquid's storage and
// the line's flows lose, as the engine's tests check.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "moc/cavities.h"
#include "moc/characteristic_lanes.h"
#include "moc/friction.h"
#include "moc/grid.h"
#include "moc/network.h"
#include "moc/physics_settings.h"
#include "moc/plain_balance_nodes.h"
#include "moc/run_observer.h"

namespace moc {

// Heads and flows at every section and node: the start of a run, or its state.
struct LineState {
  std::vector<double> head;       // m, per section
  std::vector<double> flow;       // m³/s, per section
  std::vector<double> node_head;  // m, per node
};

class Transient {
 public:
  // Checks the network (CheckNetwork) and makes its grid (MakeGrid); throws console::Error.
  Transient(Network network, const GridSettings& settings = {},
            const PhysicsSettings& physics = {});

  const Network& network() const { return network_; }
  const Grid& grid() const { return grid_; }
  const PhysicsSettings& physics() const { return physics_; }
  double time() const { return static_cast<double>(steps_) * grid_.time_step; }

  // The state at time 0, with every section's and node's value (see StartFromSteadyFlow).
  void Start(LineState start, RunObserver* observer = nullptr);
  // At rest at one head everywhere.
  void StartAtRest(double head, RunObserver* observer = nullptr);
  // Steps up to end_time (the last step reaches it or just passes it).
  void Run(double end_time, RunObserver* observer = nullptr);
  void Step(RunObserver* observer = nullptr);

  std::span<const double> heads() const { return state_.head; }
  std::span<const double> flows() const { return state_.flow; }
  std::span<const double> node_heads() const { return state_.node_head; }
  // m: interpolated along the pipe between its nodes' elevations.
  std::span<const double> section_elevations() const { return section_elevation_; }
  // m from its pipe's inlet.
  double SectionDistance(int pipe, int64_t section) const;

  // With vapour cavities: every cavity of the run so far, and the volume of each section's and
  // each node's (m³, 0 without one; at an element in line its upstream side's, whose head is the
  // node's, and its downstream side's apart); and per section the flow that arrives from
  // upstream, which differs from flows() where a cavity parts them. Empty with the floor. The
  // log's places are the sections, the nodes, then the nodes' downstream sides.
  const CavityLog& cavity_log() const { return cavity_log_; }
  std::span<const double> section_cavity_volumes() const { return section_cavity_; }
  std::span<const double> node_cavity_volumes() const { return node_cavity_; }
  std::span<const double> downstream_cavity_volumes() const { return downstream_cavity_; }
  std::span<const double> upstream_flows() const { return upstream_flow_; }

 private:
  using PipeTerms = PipeStepTerms;
  struct EndAt {
    int pipe = 0;
    bool outlet = false;  // the pipe's outlet (C⁺ arrives), else its inlet (C⁻)
  };
  // What a step needs of a pipe end at its node, beside EndAt, worked out once.
  struct EndTerms {
    int64_t section = 0;  // the pipe's end section
    // The arriving characteristic in characteristics_: the C⁺ of the outlet's neighbour, or the
    // C⁻ of the inlet's.
    int64_t foot = 0;
    double b = 0;       // s/m², the pipe's
    double vapour = 0;  // m: the end section's vapour head
    bool outlet = false;
  };
  struct NodeTerms {
    double conductance = 0;  // m²/s: Σ 1/b over its ends, in their order
    double vapour = 0;       // m: its vapour head
    bool fittings = false;   // whether one of its pipe ends has fittings
    PlainBalance plain;      // the element's, as last asked
  };

  // The interior sections of every pipe, with unsteady friction or vapour cavities; the
  // template's arguments leave out what a run's physics does not need.
  template <bool kUnsteady, bool kCavities>
  void AdvancePipes();
  // The quasi-steady run with the floor: every section of every pipe in one loop, each with its
  // pipe's terms, several at a time (characteristic_lanes.h).
  void AdvanceSectionsAcrossPipes();
  void AdvanceNodes();
  // The nodes that are a plain balance (PlainBalance) as their elements last said, put into
  // plain_nodes_ afresh when one of them is no longer, or another becomes one.
  void GatherPlainNodes();
  void AdvanceElementNode(size_t node, double time);
  // A section's step where a cavity is open or opens.
  void AdvanceSectionCavity(int pipe, int64_t section, double c_plus, double c_minus);
  void AdvanceNodeCavity(size_t node, std::span<const PipeEnd> ends, NodeAnswer& answer);
  // An element in line's node (Element::SolveSides); false, with nothing done, at any other.
  bool AdvanceSideCavities(size_t node, std::span<const PipeEnd> ends, NodeAnswer& answer);
  Cavity PlaceOfSection(int pipe, int64_t section) const;
  // side: −1 a node's own cavity, 0 or 1 one side of an element in line.
  Cavity PlaceOfNode(size_t node, int side = -1) const;
  double VapourHead(double elevation) const { return elevation + vapour_head_above_elevation_; }
  void Notify(RunObserver* observer, bool start) const;

  Network network_;
  Grid grid_;
  PhysicsSettings physics_;
  double vapour_head_above_elevation_ = 0;  // m: p_v/(ρ·g)
  std::vector<PipeTerms> terms_;
  std::vector<int32_t> section_pipe_;  // per section: its pipe
  std::vector<double> pipe_chainage_;  // m: the lengths of the pipes before each
  std::vector<int> node_first_end_;    // ends of node n: node_first_end_[n] … [n + 1]
  std::vector<EndAt> ends_;            // per node: the outlets, then the inlets, in pipe order
  std::vector<EndTerms> end_terms_;    // as ends_
  std::vector<NodeTerms> node_terms_;
  PlainBalanceNodes plain_nodes_;
  std::vector<int> plain_slot_;  // per node: its slot in plain_nodes_, or -1
  std::vector<double> section_elevation_;
  LineState state_;
  LineState next_;
  // Per section its C⁺, then per section its C⁻, so that a node finds either by one index.
  std::vector<double> characteristics_;
  // Unsteady friction: the flows of the time level before the state's.
  std::vector<double> previous_flow_, previous_upstream_flow_;
  // Vapour cavities: per section the flow from upstream (both time levels), the volumes.
  std::vector<double> upstream_flow_, next_upstream_flow_;
  std::vector<double> section_cavity_, node_cavity_;
  // Per node, an element in line's downstream side: its cavity's volume and its head.
  std::vector<double> downstream_cavity_, downstream_head_;
  std::vector<double> cavity_flows_;
  CavityLog cavity_log_;
  std::vector<PipeEnd> end_work_;
  std::vector<double> flow_work_;
  int64_t steps_ = 0;
};

}  // namespace moc
