// The global gradient algorithm. With p = 1/(dh/dq) and y = p·h(q) of every open link at the
// last flows q, the linearised laws give each link's new flow q − y + p·(H_start − H_end); put
// into the mass balance of every junction they give the junctions' heads from
//   Σ p·(H_i − H_j) = Σ_in (q − y) − Σ_out (q − y) − demand_i,
// a Laplacian whose held heads (reservoirs, tanks, the nodes an active pressure valve holds)
// move to the right-hand side, and then the new flows.
#include "network/steady_state.h"

#include <Eigen/Sparse>
#include <cmath>
#include <numbers>
#include <optional>
#include <queue>

#include "console/error.h"
#include "console/message_catalog.h"
#include "network/units.h"

namespace network {
namespace {

using console::Localized;
using console::LocalizedFormat;

// What a closed link still passes per metre of head across it, m²/s: enough to keep the system
// positive definite where a closed check valve cuts a part off, far too little to count.
constexpr double kClosedConductance = 1e-12;
// The least dh/dq a law takes (s/m²), where a curve is flat or a loss vanishes with the flow:
// it only slows Newton's steps for flows below about 1e-7 m³/s, and it keeps a link's 1/(dh/dq)
// small enough that the heads' rounding moves no flow by more than about 1e-11 m³/s.
constexpr double kSmallestGradient = 1e-3;
// A state changes only across these margins, so that a valve on its threshold does not flap.
constexpr double kHeadMargin = 1e-6;  // m
constexpr double kFlowMargin = 1e-9;  // m³/s
// The flow against which the change of an iteration is measured where all of the network's flows
// add up to less, m³/s: a network at rest converges to its tolerance of 1 l/s.
constexpr double kSmallestTotalFlow = 1e-3;

bool HoldsHead(const Node& node) { return node.kind != NodeKind::kJunction; }

bool IsPressureValve(const Link& link) {
  return link.kind == LinkKind::kValve &&
         (link.valve_type == ValveType::kPRV || link.valve_type == ValveType::kPSV);
}

class GradientSolver {
 public:
  GradientSolver(const NetworkModel& model, const SteadySettings& settings)
      : model_(model), settings_(settings) {
    const size_t n = model.nodes.size();
    const size_t m = model.links.size();
    result_.heads.assign(n, 0);
    result_.flows.assign(m, 0);
    result_.states.assign(m, LinkState::kOpen);
    result_.demands.assign(n, 0);
    result_.emitter_flows.assign(n, 0);
    fixed_state_.assign(m, true);
    speed_.assign(m, 1);
    pump_laws_.resize(m);
    const double density = model.options.specific_gravity * kWaterDensity;
    for (size_t k = 0; k < m; ++k) {
      const Link& link = model.links[k];
      if (link.kind == LinkKind::kPump) {
        pump_laws_[k].emplace(link, density);
        speed_[k] = link.speed;
        if (!link.speed_pattern.empty()) speed_[k] *= model.FirstMultiplier(link.speed_pattern);
      }
      InitialState(k);
    }
    row_.assign(n, -1);
    for (size_t i = 0; i < n; ++i) {
      const Node& node = model.nodes[i];
      if (HoldsHead(node)) {
        double head = node.elevation;
        if (node.kind == NodeKind::kTank) head += node.initial_level;
        if (node.kind == NodeKind::kReservoir && !node.pattern.empty()) {
          head *= model.FirstMultiplier(node.pattern);
        }
        result_.heads[i] = head;
        continue;
      }
      row_[i] = rows_++;
      for (const Demand& demand : node.demands) {
        result_.demands[i] +=
            demand.base * model.FirstMultiplier(demand.pattern) * model.options.demand_multiplier;
      }
      result_.heads[i] = node.elevation;
    }
  }

  SteadyState Solve() {
    CheckTopology();
    double change = 0;
    int worst = -1;
    int flapping = -1;  // a link whose state changed in the last iteration
    for (int iteration = 1; iteration <= settings_.max_iterations; ++iteration) {
      worst = Iterate(change);
      result_.iterations = iteration;
      result_.relative_flow_change = change;
      flapping = UpdateStates();
      if (change <= settings_.relative_flow_tolerance && flapping < 0) return std::move(result_);
    }
    if (change <= settings_.relative_flow_tolerance) {
      throw console::Error(LocalizedFormat(
          "the steady state did not settle in %d iterations: link %s still changed its state",
          settings_.max_iterations, console::PrintableText(model_.links[flapping].id).c_str()));
    }
    const std::string element = worst < 0 ? std::string("-") : model_.links[worst].id;
    throw console::Error(LocalizedFormat(
        "the steady state did not converge in %d iterations: the flows still changed by %.3g of "
        "themselves, most in link %s",
        settings_.max_iterations, change, console::PrintableText(element).c_str()));
  }

 private:
  void InitialState(size_t k) {
    const Link& link = model_.links[k];
    LinkState& state = result_.states[k];
    double& flow = result_.flows[k];
    const double area = std::numbers::pi / 4 * link.diameter * link.diameter;
    flow = 0.3 * area;  // 0.3 m/s
    if (link.status == LinkStatus::kClosed) {
      state = LinkState::kClosed;
      flow = 0;
      return;
    }
    switch (link.kind) {
      case LinkKind::kPipe:
        fixed_state_[k] = link.status != LinkStatus::kCheckValve;
        break;
      case LinkKind::kPump:
        if (speed_[k] <= 0) {
          state = LinkState::kClosed;
          flow = 0;
        } else {
          fixed_state_[k] = !pump_laws_[k]->HasShutoff();
          flow = pump_laws_[k]->DesignFlow() * speed_[k];
        }
        break;
      case LinkKind::kValve:
        if (link.valve_type == ValveType::kPBV) {
          throw console::Error(
              LocalizedFormat("valve %s: the steady state does not model pressure breaker valves",
                              console::PrintableText(link.id).c_str()));
        }
        if (link.status == LinkStatus::kActive &&
            (IsPressureValve(link) || link.valve_type == ValveType::kFCV)) {
          state = LinkState::kActive;
          fixed_state_[k] = false;
        }
        break;
    }
  }

  // The node an active pressure valve holds, -1 for another link.
  int HeldNode(size_t k) const { return PressureValveNode(model_.links[k]); }

  double ValveHead(size_t k) const { return PressureValveHead(model_, model_.links[k]); }

  void CheckTopology() const {
    const size_t n = model_.nodes.size();
    std::vector<std::vector<int>> neighbours(n);
    std::queue<int> reached;
    std::vector<bool> seen(n, false);
    for (size_t i = 0; i < n; ++i) {
      if (HoldsHead(model_.nodes[i])) {
        seen[i] = true;
        reached.push(static_cast<int>(i));
      }
    }
    if (reached.empty()) {
      throw console::Error(
          Localized("the network has no reservoir or tank: nothing holds its heads"));
    }
    std::vector<int> held_by(n, -1);
    for (size_t k = 0; k < model_.links.size(); ++k) {
      const Link& link = model_.links[k];
      if (!(fixed_state_[k] && result_.states[k] == LinkState::kClosed)) {
        neighbours[link.from_node].push_back(link.to_node);
        neighbours[link.to_node].push_back(link.from_node);
      }
      const int held = HeldNode(k);
      if (held < 0) continue;
      if (HoldsHead(model_.nodes[held]) || held_by[held] >= 0) {
        throw console::Error(LocalizedFormat(
            "valve %s: node %s has its head held already", console::PrintableText(link.id).c_str(),
            console::PrintableText(model_.nodes[held].id).c_str()));
      }
      held_by[held] = static_cast<int>(k);
    }
    while (!reached.empty()) {
      const int node = reached.front();
      reached.pop();
      for (int next : neighbours[node]) {
        if (!seen[next]) {
          seen[next] = true;
          reached.push(next);
        }
      }
    }
    for (size_t i = 0; i < n; ++i) {
      if (!seen[i]) {
        throw console::Error(LocalizedFormat(
            "junction %s: its part of the network reaches no reservoir or tank through open links",
            console::PrintableText(model_.nodes[i].id).c_str()));
      }
    }
  }

  // The open law of link k at flow q.
  HeadLoss OpenLaw(size_t k, double q) const {
    const Link& link = model_.links[k];
    switch (link.kind) {
      case LinkKind::kPipe: {
        const HeadLoss friction =
            PipeFrictionLoss(link, model_.options.head_loss, model_.options.kinematic_viscosity,
                             settings_.turbulent_friction, q);
        const HeadLoss minor = MinorLoss(link.minor_loss, link.diameter, q);
        return {friction.head + minor.head, friction.gradient + minor.gradient};
      }
      case LinkKind::kPump:
        return pump_laws_[k]->Loss(speed_[k], q);
      case LinkKind::kValve:
        if (link.valve_type == ValveType::kTCV) return MinorLoss(link.setting, link.diameter, q);
        if (link.valve_type == ValveType::kGPV) return CurveLoss(link.loss_curve, q);
        return MinorLoss(link.minor_loss, link.diameter, q);
    }
    return {};
  }

  struct Linearised {
    double p = 0;  // dq/dH
    double y = 0;  // p·h(q)
  };

  Linearised Linearise(size_t k) const {
    const double q = result_.flows[k];
    switch (result_.states[k]) {
      case LinkState::kClosed:
        return {kClosedConductance, q};
      case LinkState::kActive:
        if (model_.links[k].valve_type == ValveType::kFCV) {
          // Holds its flow at the setting whatever the heads.
          return {kClosedConductance, q - model_.links[k].setting};
        }
        return {0, 0};  // a pressure valve: its flow follows from the node it holds
      case LinkState::kOpen:
        break;
    }
    const HeadLoss law = OpenLaw(k, q);
    const double p = 1 / std::max(law.gradient, kSmallestGradient);
    return {p, p * law.head};
  }

  // An emitter as a link from its junction to a head at the junction's elevation:
  // h = (q/C)^(1/γ).
  Linearised LineariseEmitter(size_t i) const {
    const Node& node = model_.nodes[i];
    const double q = result_.emitter_flows[i];
    const double inverse = 1 / model_.options.emitter_exponent;
    const double ratio = std::abs(q) / node.emitter_coefficient;
    const double head = std::copysign(std::pow(ratio, inverse), q);
    const double gradient = inverse * std::pow(ratio, inverse - 1) / node.emitter_coefficient;
    const double p = 1 / std::max(gradient, kSmallestGradient);
    return {p, p * head};
  }

  // One Newton step; returns the link whose flow changed most, and the relative change.
  int Iterate(double& change) {
    const size_t m = model_.links.size();
    std::vector<char> held(model_.nodes.size(), 0);
    std::vector<double> held_head = result_.heads;
    for (size_t i = 0; i < model_.nodes.size(); ++i) held[i] = HoldsHead(model_.nodes[i]);
    for (size_t k = 0; k < m; ++k) {
      if (result_.states[k] == LinkState::kActive && HeldNode(k) >= 0) {
        held[HeldNode(k)] = 1;
        held_head[HeldNode(k)] = ValveHead(k);
      }
    }
    std::vector<Eigen::Triplet<double>> entries;
    Eigen::VectorXd rhs = Eigen::VectorXd::Zero(rows_);
    std::vector<Linearised> lin(m);
    auto couple = [&](int a, int b, double p, double transfer) {
      // `transfer` = q − y leaves a and enters b.
      const int ra = row_[a], rb = row_[b];
      if (ra >= 0 && !held[a]) {
        entries.emplace_back(ra, ra, p);
        rhs[ra] -= transfer;
        if (held[b])
          rhs[ra] += p * held_head[b];
        else
          entries.emplace_back(ra, rb, -p);
      }
      if (rb >= 0 && !held[b]) {
        entries.emplace_back(rb, rb, p);
        rhs[rb] += transfer;
        if (held[a])
          rhs[rb] += p * held_head[a];
        else
          entries.emplace_back(rb, ra, -p);
      }
    };
    for (size_t k = 0; k < m; ++k) {
      lin[k] = Linearise(k);
      const Link& link = model_.links[k];
      couple(link.from_node, link.to_node, lin[k].p, result_.flows[k] - lin[k].y);
    }
    std::vector<Linearised> emitters(model_.nodes.size());
    for (size_t i = 0; i < model_.nodes.size(); ++i) {
      const int r = row_[i];
      if (r < 0) continue;
      if (held[i]) {
        entries.emplace_back(r, r, 1.0);
        rhs[r] = held_head[i];
        continue;
      }
      rhs[r] -= result_.demands[i];
      if (model_.nodes[i].emitter_coefficient > 0) {
        emitters[i] = LineariseEmitter(i);
        entries.emplace_back(r, r, emitters[i].p);
        rhs[r] +=
            emitters[i].p * model_.nodes[i].elevation - (result_.emitter_flows[i] - emitters[i].y);
      }
    }
    Eigen::SparseMatrix<double> matrix(rows_, rows_);
    matrix.setFromTriplets(entries.begin(), entries.end());
    Eigen::VectorXd heads;
    if (rows_ > 0) {
      Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> solver(matrix);
      if (solver.info() == Eigen::Success) heads = solver.solve(rhs);
      if (solver.info() != Eigen::Success || !heads.allFinite()) {
        throw console::Error(
            Localized("the steady state has no solution: the heads' system is singular"));
      }
    }
    for (size_t i = 0; i < model_.nodes.size(); ++i) {
      result_.heads[i] = row_[i] >= 0 && !held[i] ? heads[row_[i]] : held_head[i];
    }

    double total_change = 0, total_flow = 0, largest = -1;
    int worst = -1;
    auto update = [&](double& flow, double next, int link) {
      const double step = std::abs(next - flow);
      total_change += step;
      total_flow += std::abs(next);
      if (link >= 0 && step > largest) {
        largest = step;
        worst = link;
      }
      flow = next;
    };
    for (size_t k = 0; k < m; ++k) {
      if (result_.states[k] == LinkState::kActive && HeldNode(k) >= 0) continue;
      const Link& link = model_.links[k];
      const double drop = result_.heads[link.from_node] - result_.heads[link.to_node];
      update(result_.flows[k], result_.flows[k] - lin[k].y + lin[k].p * drop, static_cast<int>(k));
    }
    for (size_t i = 0; i < model_.nodes.size(); ++i) {
      if (model_.nodes[i].emitter_coefficient <= 0 || row_[i] < 0) continue;
      const double pressure_head = result_.heads[i] - model_.nodes[i].elevation;
      update(result_.emitter_flows[i],
             result_.emitter_flows[i] - emitters[i].y + emitters[i].p * pressure_head, -1);
    }
    for (size_t k = 0; k < m; ++k) {
      if (result_.states[k] != LinkState::kActive || HeldNode(k) < 0) continue;
      update(result_.flows[k], ValveFlow(k), static_cast<int>(k));
    }
    change = total_change / std::max(total_flow, kSmallestTotalFlow);
    return worst;
  }

  // The flow through an active pressure valve that balances the node it holds.
  double ValveFlow(size_t valve) const {
    const int node = HeldNode(valve);
    double outflow = result_.demands[node] + result_.emitter_flows[node];
    for (size_t k = 0; k < model_.links.size(); ++k) {
      if (k == valve) continue;
      const Link& link = model_.links[k];
      if (link.from_node == node) outflow += result_.flows[k];
      if (link.to_node == node) outflow -= result_.flows[k];
    }
    // A reducing valve feeds its node from upstream; a sustaining valve drains its node.
    return model_.links[valve].to_node == node ? outflow : -outflow;
  }

  // Each changeable link's state for the heads and flows just found; the last link whose state
  // changed, -1 if none did.
  int UpdateStates() {
    int changed = -1;
    for (size_t k = 0; k < model_.links.size(); ++k) {
      if (fixed_state_[k]) continue;
      const LinkState next = NextState(k);
      if (next != result_.states[k]) {
        result_.states[k] = next;
        changed = static_cast<int>(k);
        if (next == LinkState::kClosed) result_.flows[k] = 0;
      }
    }
    return changed;
  }

  LinkState NextState(size_t k) const {
    const Link& link = model_.links[k];
    const LinkState state = result_.states[k];
    const double q = result_.flows[k];
    const double h_start = result_.heads[link.from_node];
    const double h_end = result_.heads[link.to_node];
    const bool backwards = q < -kFlowMargin;
    if (link.kind == LinkKind::kPipe) {  // a check valve
      if (state == LinkState::kOpen) return backwards ? LinkState::kClosed : state;
      return h_start - h_end > kHeadMargin ? LinkState::kOpen : state;
    }
    if (link.kind == LinkKind::kPump) {
      if (state == LinkState::kOpen) return backwards ? LinkState::kClosed : state;
      const double shutoff = pump_laws_[k]->ShutoffHead(speed_[k]);
      return h_end - h_start < shutoff - kHeadMargin ? LinkState::kOpen : state;
    }
    if (link.valve_type == ValveType::kFCV) {
      if (state == LinkState::kActive) {
        return h_start - h_end < -kHeadMargin ? LinkState::kOpen : state;
      }
      return q > link.setting + kFlowMargin ? LinkState::kActive : state;
    }
    const double held_head = ValveHead(k);
    if (link.valve_type == ValveType::kPRV) {  // holds the head downstream
      switch (state) {
        case LinkState::kActive:
          if (backwards) return LinkState::kClosed;
          return h_start < held_head - kHeadMargin ? LinkState::kOpen : state;
        case LinkState::kOpen:
          if (backwards) return LinkState::kClosed;
          return h_end > held_head + kHeadMargin ? LinkState::kActive : state;
        case LinkState::kClosed:
          if (h_start > held_head + kHeadMargin && h_end < held_head - kHeadMargin) {
            return LinkState::kActive;
          }
          return h_start > h_end + kHeadMargin && h_start < held_head ? LinkState::kOpen : state;
      }
    }
    switch (state) {  // a sustaining valve holds the head upstream
      case LinkState::kActive:
        if (backwards) return LinkState::kClosed;
        return h_end > held_head + kHeadMargin ? LinkState::kOpen : state;
      case LinkState::kOpen:
        if (backwards) return LinkState::kClosed;
        return h_start < held_head - kHeadMargin ? LinkState::kActive : state;
      case LinkState::kClosed:
        if (h_start > held_head + kHeadMargin && h_start > h_end + kHeadMargin) {
          return h_end < held_head ? LinkState::kActive : LinkState::kOpen;
        }
        return state;
    }
    return state;
  }

  const NetworkModel& model_;
  const SteadySettings& settings_;
  SteadyState result_;
  std::vector<bool> fixed_state_;  // per link: the file decided it, or it never changes
  std::vector<double> speed_;      // per link: a pump's relative speed
  std::vector<std::optional<PumpLaw>> pump_laws_;
  std::vector<int> row_;  // per node: its row in the heads' system, -1 for a held head
  int rows_ = 0;
};

}  // namespace

SteadyState SolveSteadyState(const NetworkModel& model, const SteadySettings& settings) {
  return GradientSolver(model, settings).Solve();
}

}  // namespace network
