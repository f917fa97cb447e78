// The node of pumps and valves joined to each other without pipes.
#include "network/machine_station.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <utility>

#include "console/error.h"
#include "console/message_catalog.h"

namespace network {
namespace {

// A held head as a characteristic: a slope far below any pipe's B (s/m²).
constexpr double kHeldSlope = 1e-9;
// m: the head by which the slopes of the balances are probed.
constexpr double kProbe = 1e-5;
// m³/s: the heads have settled once no side is out of balance by more, and no machine's flow
// moves by more from its guess; or once Newton's step, halved as far as it goes, gains nothing
// on a balance within kStalledTolerance, where a kink of a machine's law sits at the answer.
constexpr double kFlowTolerance = 1e-10;
constexpr double kStalledTolerance = 1e-8;
constexpr int kMostIterations = 100;
constexpr int kMostHalvings = 30;

// The machine's flow, advancing its state over the step, between two characteristics of the
// slopes given that pass through the trial heads at the guessed flow: where the flow it finds
// is the guess, the heads are the trial's. Between two held heads instead, the speed of a
// tripped pump, which follows its flow, would not settle over a long step.
double FlowBetween(StationMachineElement& machine, double time, double up, double down,
                   double guess, double up_slope, double down_slope) {
  const moc::PipeEnd sides[2] = {{up + up_slope * guess, up_slope, 0},
                                 {down - down_slope * guess, down_slope, 0}};
  double flows[2] = {0, 0};
  moc::NodeAnswer answer{0, std::span<double>(flows, 2)};
  std::visit([&](auto& element) { element.Solve(time, sides, answer); }, machine);
  return flows[0];
}

// The machine's flow between the two trial heads: the flow at which FlowBetween finds the flow it
// guessed. What it finds follows the guess by less than the guess moves, so that the miss falls
// as the guess grows: a bracket from `guess`, then false position (Illinois), which keeps it.
// `machine` is its state at the step's start and takes its state at that flow.
double FlowAtHeads(StationMachineElement& machine, double time, double up, double down,
                   double guess, double up_slope, double down_slope) {
  const StationMachineElement start = machine;
  auto miss = [&](double q) {
    machine = start;
    return FlowBetween(machine, time, up, down, q, up_slope, down_slope) - q;
  };
  double low = guess, high = guess;
  double miss_low = miss(low), miss_high = miss_low;
  if (miss_low == 0) return low;
  double span = std::max(2 * std::fabs(miss_low), kFlowTolerance);
  for (int k = 0; k < kMostIterations && (miss_low > 0) == (miss_high > 0); ++k, span *= 2) {
    if (miss_low > 0) {
      low = high;
      miss_low = miss_high;
      high = low + span;
      miss_high = miss(high);
    } else {
      high = low;
      miss_high = miss_low;
      low = high - span;
      miss_low = miss(low);
    }
  }
  int side = 0;
  double q = low;
  for (int k = 0; k < kMostIterations; ++k) {
    q = (low * miss_high - high * miss_low) / (miss_high - miss_low);
    if (!(q > low && q < high)) q = (low + high) / 2;
    const double m = miss(q);
    if (std::fabs(m) <= kFlowTolerance * 1e-3 || high - low <= 1e-15 * (1 + std::fabs(q))) {
      return q + m;
    }
    if (m > 0) {
      low = q;
      miss_low = m;
      if (side == 1) miss_high /= 2;
      side = 1;
    } else {
      high = q;
      miss_high = m;
      if (side == -1) miss_low /= 2;
      side = -1;
    }
  }
  return q + miss(q);
}

double Largest(std::span<const double> values, std::span<const char> free) {
  double largest = 0;
  for (size_t s = 0; s < values.size(); ++s) {
    if (free[s]) largest = std::max(largest, std::fabs(values[s]));
  }
  return largest;
}

}  // namespace

MachineStation::MachineStation(std::vector<StationMachine> machines, std::vector<StationSide> sides,
                               bool floor)
    : machines_(std::move(machines)),
      sides_(std::move(sides)),
      head_(sides_.size(), 0),
      floor_(floor) {
  for (size_t s = 0; s < sides_.size(); ++s) {
    if (sides_[s].held_head) head_[s] = *sides_[s].held_head;
    if (sides_[s].tank) head_[s] = sides_[s].tank->level();
  }
}

void MachineStation::StartAt(std::vector<double> heads, std::span<const double> flows) {
  head_ = std::move(heads);
  for (size_t m = 0; m < machines_.size(); ++m) machines_[m].flow = flows[m];
}

size_t MachineStation::first_end_side() const {
  for (size_t s = 0; s < sides_.size(); ++s) {
    if (std::find(sides_[s].ends.begin(), sides_[s].ends.end(), 0) != sides_[s].ends.end()) {
      return s;
    }
  }
  return 0;
}

const moc::Element& MachineStation::machine(size_t m) const {
  return std::visit([](const auto& element) -> const moc::Element& { return element; },
                    machines_[m].element);
}

void MachineStation::Imbalance(double time, std::span<const moc::PipeEnd> ends,
                               std::span<const double> heads, std::span<const double> draws,
                               std::span<const double> slopes, std::span<const double> guess,
                               std::span<double> imbalance, std::span<double> flows,
                               std::vector<StationMachine>* solved) const {
  for (size_t s = 0; s < sides_.size(); ++s) {
    imbalance[s] = -draws[s];
    for (const int k : sides_[s].ends) imbalance[s] += ends[k].FlowAtHead(heads[s]);
  }
  for (size_t m = 0; m < machines_.size(); ++m) {
    StationMachine trial = machines_[m];
    const int up = trial.up, down = trial.down;
    trial.flow = FlowAtHeads(trial.element, time, heads[up], heads[down], guess[m], slopes[up],
                             slopes[down]);
    flows[m] = trial.flow;
    imbalance[up] -= trial.flow;
    imbalance[down] += trial.flow;
    if (solved != nullptr) (*solved)[m] = std::move(trial);
  }
}

bool MachineStation::Settle(double time, std::span<const moc::PipeEnd> ends,
                            std::span<const char> free, std::span<const double> draws,
                            std::vector<double>& heads, std::vector<StationMachine>& solved) const {
  const size_t count = sides_.size();
  // Each side's slope as its machines see it: its pipes' together, a held head's, and for a
  // junction without pipes the steepest of the station's pipe sides.
  std::vector<double> slopes(count, kHeldSlope);
  double steepest = kHeldSlope;
  for (size_t s = 0; s < count; ++s) {
    double conductance = 0;
    for (const int k : sides_[s].ends) conductance += 1 / ends[k].b;
    if (conductance > 0) slopes[s] = 1 / conductance;
    steepest = std::max(steepest, slopes[s]);
  }
  for (size_t s = 0; s < count; ++s) {
    if (free[s] && sides_[s].ends.empty()) slopes[s] = steepest;
  }
  std::vector<size_t> unknown;
  for (size_t s = 0; s < count; ++s) {
    if (free[s]) unknown.push_back(s);
  }
  const Eigen::Index n = static_cast<Eigen::Index>(unknown.size());
  std::vector<double> guess(machines_.size()), flows(machines_.size()), ignored(machines_.size());
  for (size_t m = 0; m < machines_.size(); ++m) guess[m] = machines_[m].flow;
  std::vector<double> imbalance(count), probed(count), trial(count);
  for (int iteration = 0; iteration < kMostIterations; ++iteration) {
    Imbalance(time, ends, heads, draws, slopes, guess, imbalance, flows, nullptr);
    double drift = 0;
    for (size_t m = 0; m < guess.size(); ++m) {
      drift = std::max(drift, std::fabs(flows[m] - guess[m]));
    }
    guess = flows;
    const double before = Largest(imbalance, free);
    if (before <= kFlowTolerance && drift <= kFlowTolerance) {
      Imbalance(time, ends, heads, draws, slopes, guess, imbalance, flows, &solved);
      return true;
    }
    if (n == 0 || before <= kFlowTolerance) continue;
    // Newton's step on the free sides' heads, the slopes probed, then
    // halved until the imbalance falls: a machine's law has kinks (a check valve that shuts)
    // where a full step may overshoot.
    Eigen::MatrixXd slope_of(n, n);
    Eigen::VectorXd rhs(n);
    for (Eigen::Index j = 0; j < n; ++j) {
      trial = heads;
      trial[unknown[j]] += kProbe;
      Imbalance(time, ends, trial, draws, slopes, guess, probed, ignored, nullptr);
      for (Eigen::Index i = 0; i < n; ++i) {
        slope_of(i, j) = (probed[unknown[i]] - imbalance[unknown[i]]) / kProbe;
      }
      rhs(j) = -imbalance[unknown[j]];
    }
    // Where every machine at a junction without pipes is shut, nothing moves its head: the
    // full pivoting leaves it where it stands.
    const Eigen::VectorXd step = slope_of.fullPivLu().solve(rhs);
    if (!step.allFinite()) return false;
    double fraction = 1;
    bool gained = false;
    for (int halving = 0; halving <= kMostHalvings && !gained; ++halving, fraction /= 2) {
      trial = heads;
      for (Eigen::Index j = 0; j < n; ++j) trial[unknown[j]] += fraction * step(j);
      Imbalance(time, ends, trial, draws, slopes, guess, probed, ignored, nullptr);
      gained = Largest(probed, free) < before;
    }
    if (!gained) {
      if (before > kStalledTolerance) return false;
      Imbalance(time, ends, heads, draws, slopes, guess, imbalance, flows, &solved);
      return true;
    }
    heads = trial;
  }
  return false;
}

void MachineStation::Solve(double time, std::span<const moc::PipeEnd> ends,
                           moc::NodeAnswer& answer) {
  const size_t count = sides_.size();
  std::vector<char> free(count, 0);
  std::vector<double> draws(count, 0), heads(count);
  for (size_t s = 0; s < count; ++s) {
    const StationSide& side = sides_[s];
    if (side.held_head) {
      heads[s] = *side.held_head;
    } else if (side.tank) {
      heads[s] = side.tank->level();
    } else {
      free[s] = 1;
      heads[s] = head_[s];
      draws[s] = side.draws.At(time, head_[s]).flow;
    }
  }
  std::vector<StationMachine> solved = machines_;
  const auto refuse = [&] {
    std::string ids;
    for (const StationMachine& machine : machines_) ids += (ids.empty() ? "" : ", ") + machine.id;
    throw console::Error(console::LocalizedFormat(
        "%s, joined without pipes: the heads between them do not settle at %g s", ids.c_str(),
        time));
  };
  if (!Settle(time, ends, free, draws, heads, solved)) refuse();
  auto inflow = [&](size_t s) {
    double sum = 0;
    for (const StationMachine& machine : solved) {
      if (static_cast<size_t>(machine.down) == s) sum += machine.flow;
      if (static_cast<size_t>(machine.up) == s) sum -= machine.flow;
    }
    return sum;
  };
  // An empty tank sends nothing: where the machines would draw from one, its side takes no more
  // than they send it, at whatever head that needs.
  bool again = false;
  for (size_t s = 0; s < count; ++s) {
    const StationSide& side = sides_[s];
    if (side.tank && side.tank_bottom && side.tank->level() <= *side.tank_bottom && inflow(s) < 0) {
      free[s] = 1;
      again = true;
    }
  }
  if (again && !Settle(time, ends, free, draws, heads, solved)) refuse();
  for (size_t s = 0; s < count; ++s) {
    if (sides_[s].tank) sides_[s].tank->Take(time, inflow(s));
  }
  machines_ = std::move(solved);
  head_ = std::move(heads);
  for (size_t s = 0; s < count; ++s) {
    if (sides_[s].tank && !free[s]) head_[s] = sides_[s].tank->level();
  }
  for (size_t s = 0; s < count; ++s) {
    for (const int k : sides_[s].ends) answer.flows[k] = ends[k].FlowAtHead(head_[s]);
  }
  answer.head = head_[first_end_side()];
}

std::optional<double> MachineStation::SolveAtCavity(double, std::span<const moc::PipeEnd> ends,
                                                    double head, std::span<double> flows) const {
  if (!floor_) return std::nullopt;
  return moc::EndFlowsAtHead(ends, head, flows);
}

const char* MachineStation::Name() const {
  return console::Translatable("pumps and valves joined without pipes");
}

}  // namespace network
