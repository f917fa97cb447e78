// The steady start of a line.
#include "moc/steady_start.h"

#include <cmath>
#include <optional>
#include <utility>

#include "console/error.h"
#include "console/message_catalog.h"

namespace moc {
namespace {

using console::LocalizedFormat;

// Flows beyond this (m³/s) are no pipeline's: a balance not found below it is none at all.
constexpr double kLargestFlow = 1000.0;
constexpr double kFirstTrialFlow = 0.001;  // m³/s
// The bracket is closed far below the 10⁻⁹ promised, so that the balance at its middle shows
// whether it is continuous there.
constexpr double kBracketWidth = 1e-13;
// A balance left at the bracket's middle beyond this share of the head is a jump of a law.
constexpr double kBalanceLeft = 1e-7;

constexpr double kTime = 0;  // the elements as they stand at the start

void RefuseUnlessLine(const Network& network) {
  const size_t pipes = network.pipes.size();
  if (pipes == 0 || network.nodes.size() != pipes + 1) {
    throw console::Error(LocalizedFormat("steady start: a line of %d pipes has %d nodes, not %d",
                                         static_cast<int>(pipes), static_cast<int>(pipes) + 1,
                                         static_cast<int>(network.nodes.size())));
  }
  for (size_t k = 0; k < pipes; ++k) {
    const Pipe& pipe = network.pipes[k];
    if (pipe.from_node != static_cast<int>(k) || pipe.to_node != static_cast<int>(k) + 1) {
      throw console::Error(LocalizedFormat(
          "steady start: pipe %d runs from node %d to node %d, not from node %d to node %d as a "
          "line does",
          static_cast<int>(k) + 1, pipe.from_node + 1, pipe.to_node + 1, static_cast<int>(k) + 1,
          static_cast<int>(k) + 2));
    }
  }
  for (size_t n = 1; n < pipes; ++n) {
    if (network.nodes[n].element->SteadyHeldHead(kTime)) {
      throw console::Error(
          LocalizedFormat("steady start: node %d inside the line holds a head of its own",
                          static_cast<int>(n) + 1));
    }
  }
}

// The heads along the line at one flow, from the head that its first node's element holds.
class Line {
 public:
  explicit Line(const Network& network) : network_(network) {
    for (const Pipe& pipe : network.pipes)
      bores_.emplace_back(network.liquid, pipe.diameter, pipe.roughness);
  }

  // The head lost by each part, in the line's order: the first element, then per pipe its
  // friction, its fittings and the element at its outlet.
  template <typename Visit>
  void Losses(double q, Visit visit) const {
    const auto& nodes = network_.nodes;
    visit(-1, nodes[0].element->SteadyHeadLoss(kTime, q), 0.0, 0.0);
    for (size_t k = 0; k < network_.pipes.size(); ++k) {
      const Pipe& pipe = network_.pipes[k];
      const double friction = PipeHeadLoss(bores_[k], pipe.diameter, pipe.length, q);
      const double fittings = FittingsLossCoefficient(network_.liquid, pipe, q) * q * std::fabs(q);
      visit(static_cast<int>(k), friction, fittings,
            nodes[k + 1].element->SteadyHeadLoss(kTime, q));
    }
  }

  double TotalLoss(double q) const {
    double total = 0;
    Losses(q, [&total](int, double a, double b, double c) { total += a + b + c; });
    return total;
  }

 private:
  const Network& network_;
  std::vector<Bore> bores_;
};

}  // namespace

SteadyFlow SolveSteadyLine(const Transient& engine) {
  const Network& network = engine.network();
  const Grid& grid = engine.grid();
  RefuseUnlessLine(network);
  const auto& nodes = network.nodes;
  const std::optional<double> upstream = nodes.front().element->SteadyHeldHead(kTime);
  const std::optional<double> downstream = nodes.back().element->SteadyHeldHead(kTime);
  if (!upstream && !downstream) {
    throw console::Error(console::Localized(
        "steady start: neither end of the line holds a head (a supply, a reservoir or a valve's "
        "outlet)"));
  }
  int blocking = -1;
  for (size_t n = 0; n < nodes.size() && blocking < 0; ++n) {
    if (!nodes[n].element->SteadyPasses(kTime)) blocking = static_cast<int>(n);
  }
  if (blocking < 0 && !(upstream && downstream)) {
    throw console::Error(LocalizedFormat(
        "steady start: only the %s end of the line holds a head, and no element stops the flow",
        console::Localized(upstream ? console::Translatable("upstream")
                                    : console::Translatable("downstream"))));
  }

  const Line line(network);
  double q = 0;
  if (blocking < 0) {
    const double drive = *upstream - *downstream;
    auto balance = [&](double flow) { return drive - line.TotalLoss(flow); };
    // The flow runs the way the balance at rest drives it: down the heads the ends hold, or up
    // them where a pump's head at no flow is the greater.
    const double at_rest = balance(0);
    const double sign = at_rest >= 0 ? 1 : -1;
    double low = 0, high = kFirstTrialFlow;
    while (at_rest != 0 && sign * balance(sign * high) > 0) {
      low = high;
      high *= 2;
      if (high > kLargestFlow) {
        throw console::Error(LocalizedFormat(
            "steady start: no flow up to %g m³/s balances the head of %g m between the line's "
            "ends",
            kLargestFlow, drive));
      }
    }
    if (at_rest != 0) {
      while (high - low > kBracketWidth * high) {
        const double middle = (low + high) / 2;
        (sign * balance(sign * middle) > 0 ? low : high) = middle;
      }
      q = sign * (low + high) / 2;
      if (std::fabs(balance(q)) > kBalanceLeft * std::fabs(at_rest)) {
        throw console::Error(LocalizedFormat(
            "steady start: the head balance jumps across zero at %.9g m³/s, where a friction law "
            "gives way to the next: the line has no steady flow",
            q));
      }
    }
  }

  SteadyFlow steady;
  steady.flow = q;
  LineState& state = steady.state;
  state.head.assign(static_cast<size_t>(grid.section_count), 0);
  state.flow.assign(static_cast<size_t>(grid.section_count), q);
  state.node_head.assign(nodes.size(), 0);
  // Standing still behind a blocking element, the line beyond it takes the downstream head.
  double head = upstream ? *upstream : *downstream;
  line.Losses(q, [&](int pipe, double friction, double fittings, double outlet_element) {
    if (pipe < 0) {
      head -= friction;  // the first element's loss
      state.node_head[0] = head;
      return;
    }
    const PipeGrid& cut = grid.pipes[pipe];
    for (int s = 0; s <= cut.reaches; ++s) {
      state.head[cut.first_section + s] = head - friction * s / cut.reaches;
    }
    head -= friction + fittings;
    state.node_head[pipe + 1] = head;
    if (pipe + 1 == blocking && downstream) head = *downstream;
    head -= outlet_element;
  });
  return steady;
}

double StartFromSteadyFlow(Transient& engine, RunObserver* observer) {
  SteadyFlow steady = SolveSteadyLine(engine);
  engine.Start(std::move(steady.state), observer);
  return steady.flow;
}

}  // namespace moc
