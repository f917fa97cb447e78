// The engine's step: the characteristics of every section, the interior sections, the nodes.
#include "moc/transient.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "console/error.h"
#include "console/message_catalog.h"

namespace moc {

Transient::Transient(Network network, const GridSettings& settings)
    : network_((CheckNetwork(network), std::move(network))),
      grid_(MakeGrid(network_.liquid, network_.pipes, settings)) {
  const size_t pipe_count = network_.pipes.size();
  const size_t node_count = network_.nodes.size();
  terms_.resize(pipe_count);
  section_elevation_.resize(static_cast<size_t>(grid_.section_count));
  for (size_t p = 0; p < pipe_count; ++p) {
    const Pipe& pipe = network_.pipes[p];
    const PipeGrid& cut = grid_.pipes[p];
    PipeTerms& terms = terms_[p];
    terms.bore = Bore(network_.liquid, pipe.diameter, pipe.roughness);
    terms.first = cut.first_section;
    terms.last = cut.first_section + cut.reaches;
    const double area = terms.bore.area;
    terms.b = cut.adjusted_wave_speed / (kGravity * area);
    terms.reach_loss = pipe.length / cut.reaches / (2 * kGravity * pipe.diameter * area * area);
    const double z_in = network_.nodes[pipe.from_node].elevation;
    const double z_out = network_.nodes[pipe.to_node].elevation;
    for (int64_t s = terms.first; s <= terms.last; ++s) {
      const double share = static_cast<double>(s - terms.first) / cut.reaches;
      section_elevation_[s] = z_in + (z_out - z_in) * share;
    }
  }
  // Each node's ends: its pipes' outlets, then their inlets, each in pipe order.
  node_first_end_.assign(node_count + 1, 0);
  for (const Pipe& pipe : network_.pipes) {
    ++node_first_end_[pipe.to_node + 1];
    ++node_first_end_[pipe.from_node + 1];
  }
  for (size_t n = 0; n < node_count; ++n) node_first_end_[n + 1] += node_first_end_[n];
  ends_.resize(static_cast<size_t>(node_first_end_[node_count]));
  std::vector<int> filled(node_first_end_.begin(), node_first_end_.end() - 1);
  for (bool outlet : {true, false}) {
    for (size_t p = 0; p < pipe_count; ++p) {
      const Pipe& pipe = network_.pipes[p];
      ends_[filled[outlet ? pipe.to_node : pipe.from_node]++] = {static_cast<int>(p), outlet};
    }
  }
  size_t most_ends = 0;
  for (size_t n = 0; n < node_count; ++n) {
    most_ends =
        std::max(most_ends, static_cast<size_t>(node_first_end_[n + 1] - node_first_end_[n]));
  }
  end_work_.resize(most_ends);
  flow_work_.resize(most_ends);
  const size_t sections = static_cast<size_t>(grid_.section_count);
  for (LineState* state : {&state_, &next_}) {
    state->head.assign(sections, 0);
    state->flow.assign(sections, 0);
    state->node_head.assign(node_count, 0);
  }
  c_plus_.assign(sections, 0);
  c_minus_.assign(sections, 0);
}

double Transient::SectionDistance(int pipe, int64_t section) const {
  const PipeTerms& terms = terms_[pipe];
  return network_.pipes[pipe].length * static_cast<double>(section - terms.first) /
         static_cast<double>(terms.last - terms.first);
}

void Transient::Start(LineState start, RunObserver* observer) {
  if (start.head.size() != state_.head.size() || start.flow.size() != state_.flow.size() ||
      start.node_head.size() != state_.node_head.size()) {
    throw console::Error(console::Localized("the start state does not fit the grid"));
  }
  state_ = std::move(start);
  steps_ = 0;
  Notify(observer, true);
}

void Transient::StartAtRest(double head, RunObserver* observer) {
  LineState rest;
  rest.head.assign(state_.head.size(), head);
  rest.flow.assign(state_.flow.size(), 0);
  rest.node_head.assign(state_.node_head.size(), head);
  Start(std::move(rest), observer);
}

void Transient::Run(double end_time, RunObserver* observer) {
  const double steps = std::ceil(end_time / grid_.time_step - 1e-9);
  while (static_cast<double>(steps_) < steps) Step(observer);
}

void Transient::Step(RunObserver* observer) {
  const double* head = state_.head.data();
  const double* flow = state_.flow.data();
  double* new_head = next_.head.data();
  double* new_flow = next_.flow.data();
  double* cp = c_plus_.data();
  double* cm = c_minus_.data();
  for (const PipeTerms& pipe : terms_) {
    const double b = pipe.b;
    for (int64_t s = pipe.first; s <= pipe.last; ++s) {
      const double q = flow[s];
      const double friction =
          pipe.reach_loss * FrictionFactor(pipe.bore, pipe.bore.Reynolds(q)) * q * std::fabs(q);
      cp[s] = head[s] + b * q - friction;
      cm[s] = head[s] - b * q + friction;
    }
    const double half_over_b = 0.5 / b;
    for (int64_t s = pipe.first + 1; s < pipe.last; ++s) {
      new_head[s] = 0.5 * (cp[s - 1] + cm[s + 1]);
      new_flow[s] = (cp[s - 1] - cm[s + 1]) * half_over_b;
    }
  }
  ++steps_;
  const double t = time();
  const size_t node_count = network_.nodes.size();
  for (size_t n = 0; n < node_count; ++n) {
    const int first = node_first_end_[n];
    const int count = node_first_end_[n + 1] - first;
    for (int k = 0; k < count; ++k) {
      const EndAt& end = ends_[first + k];
      const PipeTerms& pipe = terms_[end.pipe];
      PipeEnd& arriving = end_work_[k];
      arriving.b = pipe.b;
      if (end.outlet) {
        arriving.known = cp[pipe.last - 1];
        arriving.loss = network_.pipes[end.pipe].fittings.empty()
                            ? 0
                            : FittingsLossCoefficient(network_.liquid, network_.pipes[end.pipe],
                                                      flow[pipe.last]);
      } else {
        arriving.known = cm[pipe.first + 1];
        arriving.loss = 0;
      }
    }
    NodeAnswer answer{0, std::span<double>(flow_work_.data(), count)};
    network_.nodes[n].element->Solve(t, std::span<const PipeEnd>(end_work_.data(), count), answer);
    next_.node_head[n] = answer.head;
    for (int k = 0; k < count; ++k) {
      const EndAt& end = ends_[first + k];
      const PipeTerms& pipe = terms_[end.pipe];
      const double q = answer.flows[k];
      const int64_t s = end.outlet ? pipe.last : pipe.first;
      new_head[s] = end_work_[k].known - pipe.b * q;
      new_flow[s] = end.outlet ? q : -q;
    }
  }
  std::swap(state_, next_);
  Notify(observer, false);
}

void Transient::Notify(RunObserver* observer, bool start) const {
  if (observer == nullptr) return;
  const StepView view{time(), state_.head, state_.flow, state_.node_head};
  if (start) {
    observer->AtStart(view);
  } else {
    observer->AfterStep(view);
  }
}

}  // namespace moc
