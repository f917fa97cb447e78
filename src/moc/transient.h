// The method of characteristics over a network of pipes: along each pipe's C⁺ and C⁻
//   H_P = C_P − B·Q_P,  C_P = H_A + B·Q_A − R·Q_A|Q_A|,
//   H_P = C_M + B·Q_P,  C_M = H_B − B·Q_B + R·Q_B|Q_B|,
// B = a/(g·A) and R·Q|Q| the friction of one reach at the flow of the time level before
// (quasi-steady). Interior sections take both; at a node the element decides with the
// characteristics of its pipe ends.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "moc/friction.h"
#include "moc/grid.h"
#include "moc/network.h"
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
  Transient(Network network, const GridSettings& settings = {});

  const Network& network() const { return network_; }
  const Grid& grid() const { return grid_; }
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

 private:
  // What a step needs of a pipe, in one place.
  struct PipeTerms {
    int64_t first = 0, last = 0;  // sections
    double b = 0;                 // s/m²
    double reach_loss = 0;        // Δx/(2g·D·A²): R = λ·reach_loss
    Bore bore;
  };
  struct EndAt {
    int pipe = 0;
    bool outlet = false;  // the pipe's outlet (C⁺ arrives), else its inlet (C⁻)
  };

  void Notify(RunObserver* observer, bool start) const;

  Network network_;
  Grid grid_;
  std::vector<PipeTerms> terms_;
  std::vector<int> node_first_end_;  // ends of node n: node_first_end_[n] … [n + 1]
  std::vector<EndAt> ends_;          // per node: the outlets, then the inlets, in pipe order
  std::vector<double> section_elevation_;
  LineState state_;
  LineState next_;
  std::vector<double> c_plus_, c_minus_;
  std::vector<PipeEnd> end_work_;
  std::vector<double> flow_work_;
  int64_t steps_ = 0;
};

}  // namespace moc
