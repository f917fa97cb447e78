// The engine's step: the characteristics of every section, the interior sections, the nodes;
// the floor or the cavities where the head would fall below the vapour's.
#include "moc/transient.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "console/error.h"
#include "console/message_catalog.h"
#include "moc/unsteady_friction.h"

namespace moc {
namespace {

// The head of a cavity's collapse within the step: above the vapour's, `low`, and from `high` on,
// raised while the inflow there still takes more than is left, at which excess(head), the
// inflow less what is left of the cavity per step, is nothing; `tolerance` in the excess's
// m³/s. Regula falsi with the Illinois rule: the inflow is nearly linear in the head, and exactly
// so without losses.
template <typename Excess>
double CollapseHead(double low, double high, double excess_low, double tolerance,
                    const Excess& excess) {
  double excess_high = excess(high);
  for (int k = 0; k < 60 && excess_high > 0; ++k) {  // an element whose own answer lies below
    high += (high - low) + 1;
    excess_high = excess(high);
  }
  double head = excess_low > 0 ? high : low;
  for (int k = 0; k < 200 && excess_low > 0 && excess_high < 0; ++k) {
    head = (low * excess_high - high * excess_low) / (excess_high - excess_low);
    const double at_head = excess(head);
    if (std::fabs(at_head) <= tolerance || !(head > low && head < high)) break;
    if ((at_head > 0) == (excess_low > 0)) {
      low = head;
      excess_low = at_head;
      excess_high /= 2;
    } else {
      high = head;
      excess_high = at_head;
      excess_low /= 2;
    }
  }
  return head;
}

}  // namespace

Transient::Transient(Network network, const GridSettings& settings, const PhysicsSettings& physics)
    : network_((CheckNetwork(network), std::move(network))),
      grid_(MakeGrid(network_.liquid, network_.pipes, settings)),
      physics_(physics),
      vapour_head_above_elevation_(physics.vapour_pressure / network_.liquid.SpecificWeight()) {
  if (!std::isfinite(physics.vapour_pressure)) {
    throw console::Error(console::LocalizedFormat(
        "the vapour pressure must be a finite number of pascals, not %g", physics.vapour_pressure));
  }
  const size_t pipe_count = network_.pipes.size();
  const size_t node_count = network_.nodes.size();
  terms_.resize(pipe_count);
  pipe_chainage_.resize(pipe_count);
  section_elevation_.resize(static_cast<size_t>(grid_.section_count));
  section_pipe_.resize(static_cast<size_t>(grid_.section_count));
  for (size_t p = 0; p < pipe_count; ++p) {
    const Pipe& pipe = network_.pipes[p];
    const PipeGrid& cut = grid_.pipes[p];
    PipeTerms& terms = terms_[p];
    if (p > 0) pipe_chainage_[p] = pipe_chainage_[p - 1] + network_.pipes[p - 1].length;
    terms.bore = Bore(network_.liquid, pipe.diameter, pipe.roughness);
    terms.first = cut.first_section;
    terms.last = cut.first_section + cut.reaches;
    const double area = terms.bore.area;
    terms.b = cut.adjusted_wave_speed / (kGravity * area);
    terms.half_over_b = 0.5 / terms.b;
    terms.reach_loss = pipe.length / cut.reaches / (2 * kGravity * pipe.diameter * area * area);
    const double z_in = network_.nodes[pipe.from_node].elevation;
    const double z_out = network_.nodes[pipe.to_node].elevation;
    for (int64_t s = terms.first; s <= terms.last; ++s) {
      const double share = static_cast<double>(s - terms.first) / cut.reaches;
      section_elevation_[s] = z_in + (z_out - z_in) * share;
      section_pipe_[s] = static_cast<int32_t>(p);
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
  end_terms_.resize(ends_.size());
  for (size_t e = 0; e < ends_.size(); ++e) {
    const PipeTerms& pipe = terms_[ends_[e].pipe];
    EndTerms& end = end_terms_[e];
    end.outlet = ends_[e].outlet;
    end.section = end.outlet ? pipe.last : pipe.first;
    end.foot = end.outlet ? pipe.last - 1 : grid_.section_count + pipe.first + 1;
    end.b = pipe.b;
    end.vapour = VapourHead(section_elevation_[end.section]);
  }
  node_terms_.resize(node_count);
  plain_slot_.assign(node_count, -1);
  for (size_t n = 0; n < node_count; ++n) {
    NodeTerms& node = node_terms_[n];
    node.vapour = VapourHead(network_.nodes[n].elevation);
    for (int e = node_first_end_[n]; e < node_first_end_[n + 1]; ++e) {
      node.conductance += 1 / end_terms_[e].b;
      node.fittings =
          node.fittings || (ends_[e].outlet && !network_.pipes[ends_[e].pipe].fittings.empty());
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
  characteristics_.assign(2 * sections, 0);
  const bool cavities = physics_.cavitation == CavitationModel::kVapourCavities;
  if (physics_.friction == FrictionModel::kUnsteady) {
    previous_flow_.assign(sections, 0);
    if (cavities) previous_upstream_flow_.assign(sections, 0);
  }
  if (cavities) {
    upstream_flow_.assign(sections, 0);
    next_upstream_flow_.assign(sections, 0);
    section_cavity_.assign(sections, 0);
    node_cavity_.assign(node_count, 0);
    downstream_cavity_.assign(node_count, 0);
    downstream_head_.assign(node_count, 0);
  }
  cavity_flows_.resize(most_ends);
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
  // Each element says again at the first step whether its node is a plain balance.
  for (NodeTerms& node : node_terms_) node.plain.until = -std::numeric_limits<double>::infinity();
  if (physics_.cavitation == CavitationModel::kVapourCavities) {
    upstream_flow_ = state_.flow;
    std::fill(section_cavity_.begin(), section_cavity_.end(), 0);
    std::fill(node_cavity_.begin(), node_cavity_.end(), 0);
    std::fill(downstream_cavity_.begin(), downstream_cavity_.end(), 0);
    cavity_log_.Clear(section_cavity_.size() + 2 * node_cavity_.size(),
                      network_.liquid.SpecificWeight());
  }
  if (physics_.friction == FrictionModel::kUnsteady) {
    // The line starts as it stood: no change of flow before the start.
    previous_flow_ = state_.flow;
    if (!previous_upstream_flow_.empty()) previous_upstream_flow_ = state_.flow;
    // Vardy and Brown's coefficient belongs to the flow whose shear decays: the start's.
    for (PipeTerms& pipe : terms_) {
      double flows = 0;
      for (int64_t s = pipe.first; s <= pipe.last; ++s) flows += std::fabs(state_.flow[s]);
      const double mean = flows / static_cast<double>(pipe.last - pipe.first + 1);
      pipe.b_k = pipe.b * VardyBrownCoefficient(pipe.bore.Reynolds(mean));
    }
  }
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
  const bool unsteady = physics_.friction == FrictionModel::kUnsteady;
  const bool cavities = physics_.cavitation == CavitationModel::kVapourCavities;
  ++steps_;
  if (unsteady) {
    cavities ? AdvancePipes<true, true>() : AdvancePipes<true, false>();
  } else {
    cavities ? AdvancePipes<false, true>() : AdvanceSectionsAcrossPipes();
  }
  AdvanceNodes();
  if (unsteady) {
    std::swap(previous_flow_, state_.flow);
    if (cavities) std::swap(previous_upstream_flow_, upstream_flow_);
  }
  std::swap(state_, next_);
  if (cavities) {
    std::swap(upstream_flow_, next_upstream_flow_);
    const size_t sections = state_.head.size(), nodes = state_.node_head.size();
    cavity_log_.FollowCollapses([&](size_t place) {
      if (place < sections) return state_.head[place];
      if (place < sections + nodes) return state_.node_head[place - sections];
      return downstream_head_[place - sections - nodes];
    });
  }
  Notify(observer, false);
}

template <bool kUnsteady, bool kCavities>
void Transient::AdvancePipes() {
  const double* head = state_.head.data();
  const double* flow = state_.flow.data();
  // The flow that arrives at a section from upstream: its own flow, but where a cavity parts it.
  const double* arriving = kCavities ? upstream_flow_.data() : flow;
  const double* previous = kUnsteady ? previous_flow_.data() : nullptr;
  const double* previous_arriving =
      kUnsteady ? (kCavities ? previous_upstream_flow_.data() : previous_flow_.data()) : nullptr;
  const double* elevation = section_elevation_.data();
  double* new_head = next_.head.data();
  double* new_flow = next_.flow.data();
  double* cp = characteristics_.data();
  double* cm = cp + state_.head.size();
  for (size_t p = 0; p < terms_.size(); ++p) {
    const PipeTerms& pipe = terms_[p];
    const double b = pipe.b;
    const auto friction_at = [&pipe](double q) {
      return pipe.reach_loss * FrictionFactor(pipe.bore, pipe.bore.Reynolds(q)) * q * std::fabs(q);
    };
    const auto characteristics = [&](int64_t s) {
      const double q = flow[s];
      const double friction = friction_at(q);
      cp[s] = head[s] + b * q - friction;
      const double q_arriving = arriving[s];
      if constexpr (kCavities) {
        cm[s] = head[s] - b * q_arriving + (q_arriving == q ? friction : friction_at(q_arriving));
      } else {
        cm[s] = head[s] - b * q + friction;
      }
      if constexpr (kUnsteady) {
        // Reach r joins sections r and r + 1. C⁺ leaves the section downstream and takes the
        // reach behind it, C⁻ leaves upstream and takes the one ahead: each the reach upwind of
        // its foot. A pipe's end section has the one reach it has.
        const int64_t behind = s > pipe.first ? s - 1 : s;
        const int64_t ahead = s < pipe.last ? s : s - 1;
        cp[s] -=
            UnsteadyFrictionHead(pipe.b_k, q, q - previous[s], arriving[behind + 1] - flow[behind]);
        cm[s] += UnsteadyFrictionHead(pipe.b_k, q_arriving, q_arriving - previous_arriving[s],
                                      arriving[ahead + 1] - flow[ahead]);
      }
    };
    const double half_over_b = pipe.half_over_b;
    const auto interior = [&](int64_t s) {
      const double h = 0.5 * (cp[s - 1] + cm[s + 1]);
      const double vapour = VapourHead(elevation[s]);
      if constexpr (kCavities) {
        if (section_cavity_[s] > 0 || h < vapour) {
          AdvanceSectionCavity(static_cast<int>(p), s, cp[s - 1], cm[s + 1]);
          return;
        }
        next_upstream_flow_[s] = (cp[s - 1] - cm[s + 1]) * half_over_b;
      }
      new_head[s] = !kCavities && h < vapour ? vapour : h;
      new_flow[s] = (cp[s - 1] - cm[s + 1]) * half_over_b;
    };
    // One pass along the pipe: an interior section as soon as the characteristics of both its
    // neighbours are known, so that a pipe of a few reaches is not two loops' work.
    characteristics(pipe.first);
    characteristics(pipe.first + 1);
    for (int64_t s = pipe.first + 2; s <= pipe.last; ++s) {
      characteristics(s);
      interior(s - 1);
    }
  }
}

void Transient::AdvanceSectionsAcrossPipes() {
  const double* elevation = section_elevation_.data();
  const int32_t* pipe_of = section_pipe_.data();
  const double vapour_above_elevation = vapour_head_above_elevation_;
  double* new_head = next_.head.data();
  double* new_flow = next_.flow.data();
  double* cp = characteristics_.data();
  double* cm = cp + state_.head.size();
  const SectionCharacteristics characteristics{
      state_.head.data(), state_.flow.data(), pipe_of, terms_.data(), cp, cm};
  const int64_t sections = grid_.section_count;
  // In blocks whose characteristics are still in the nearest cache when the sections take them.
  constexpr int64_t kBlock = 512;
  for (int64_t begin = 0; begin < sections; begin += kBlock) {
    const int64_t end = std::min(sections, begin + kBlock);
    ComputeCharacteristics(characteristics, begin, end);
    // The sections as one pipe: each takes its neighbours' characteristics as an interior
    // section does, a pipe's end section too, from the pipes before and after it. Its node writes
    // over that afterwards (every end section is some node's), so the loop needs no test for
    // where a pipe ends. Each section once its downstream neighbour's are known.
    for (int64_t s = std::max<int64_t>(1, begin - 1); s + 1 < end; ++s) {
      const double h = 0.5 * (cp[s - 1] + cm[s + 1]);
      const double vapour = elevation[s] + vapour_above_elevation;
      new_head[s] = h < vapour ? vapour : h;
      new_flow[s] = (cp[s - 1] - cm[s + 1]) * terms_[pipe_of[s]].half_over_b;
    }
  }
}

void Transient::AdvanceSectionCavity(int pipe, int64_t section, double c_plus, double c_minus) {
  const double b = terms_[pipe].b;
  const double dt = grid_.time_step;
  const double vapour = VapourHead(section_elevation_[section]);
  const double arriving = (c_plus - vapour) / b;
  const double leaving = (vapour - c_minus) / b;
  double& volume = section_cavity_[section];
  const size_t place = static_cast<size_t>(section);
  const double grown = volume + dt * (leaving - arriving);
  if (grown > 0) {
    if (!cavity_log_.IsOpen(place)) cavity_log_.Open(place, PlaceOfSection(pipe, section), time());
    cavity_log_.Grow(place, grown);
    volume = grown;
    next_.head[section] = vapour;
    next_.flow[section] = leaving;
    next_upstream_flow_[section] = arriving;
    return;
  }
  // The flows close the cavity within the step: the head at which what they take of it is all.
  const double head = 0.5 * (c_plus + c_minus) - b * volume / (2 * dt);
  volume = 0;
  next_.head[section] = head;
  next_.flow[section] = (head - c_minus) / b;
  next_upstream_flow_[section] = (c_plus - head) / b;
  if (cavity_log_.IsOpen(place)) cavity_log_.Collapse(place, time(), head);
}

void Transient::AdvanceNodes() {
  const double t = time();
  const size_t node_count = network_.nodes.size();
  bool regather = false;
  for (size_t n = 0; n < node_count; ++n) {
    NodeTerms& node = node_terms_[n];
    if (t < node.plain.until) continue;
    node.plain = network_.nodes[n].element->PlainBalanceAt(t);
    const bool plain = node.plain.outflow && !node.fittings;
    if (plain != (plain_slot_[n] >= 0)) {
      regather = true;
    } else if (plain) {
      plain_nodes_.SetOutflow(plain_slot_[n], *node.plain.outflow);
    }
  }
  if (regather) GatherPlainNodes();
  const bool cavities = physics_.cavitation == CavitationModel::kVapourCavities;
  plain_nodes_.Solve(characteristics_.data(), cavities ? node_cavity_.data() : nullptr,
                     {next_.head.data(), next_.flow.data(),
                      cavities ? next_upstream_flow_.data() : nullptr, next_.node_head.data()});
  // In the order of the nodes, as a cavity's log keeps its openings.
  for (size_t n = 0; n < node_count; ++n) {
    const int slot = plain_slot_[n];
    if (slot < 0 || plain_nodes_.Refused(slot)) AdvanceElementNode(n, t);
  }
}

void Transient::GatherPlainNodes() {
  std::vector<PlainBalanceNodes::Node> nodes;
  std::vector<PlainBalanceNodes::End> ends;
  std::vector<int> first_end{0};
  for (size_t n = 0; n < node_terms_.size(); ++n) {
    const NodeTerms& node = node_terms_[n];
    if (!node.plain.outflow || node.fittings) continue;
    nodes.push_back({n, *node.plain.outflow, node.conductance, node.vapour});
    for (int e = node_first_end_[n]; e < node_first_end_[n + 1]; ++e) {
      const EndTerms& end = end_terms_[e];
      ends.push_back({end.section, end.foot, end.b, end.vapour, end.outlet});
    }
    first_end.push_back(static_cast<int>(ends.size()));
  }
  plain_nodes_.Assign(nodes, ends, first_end);
  std::fill(plain_slot_.begin(), plain_slot_.end(), -1);
  for (size_t i = 0; i < nodes.size(); ++i) plain_slot_[nodes[i].node] = plain_nodes_.SlotOf(i);
}

void Transient::AdvanceElementNode(size_t n, double t) {
  const double* flow = state_.flow.data();
  double* new_head = next_.head.data();
  double* new_flow = next_.flow.data();
  const bool cavities = physics_.cavitation == CavitationModel::kVapourCavities;
  const int first = node_first_end_[n];
  const int count = node_first_end_[n + 1] - first;
  for (int k = 0; k < count; ++k) {
    const EndAt& end = ends_[first + k];
    const EndTerms& terms = end_terms_[first + k];
    PipeEnd& arriving = end_work_[k];
    arriving.b = terms.b;
    arriving.known = characteristics_[terms.foot];
    const Pipe& pipe = network_.pipes[end.pipe];
    arriving.loss = end.outlet && !pipe.fittings.empty()
                        ? FittingsLossCoefficient(network_.liquid, pipe, flow[terms.section])
                        : 0;
  }
  const std::span<const PipeEnd> ends(end_work_.data(), count);
  NodeAnswer answer{0, std::span<double>(flow_work_.data(), count)};
  Element& element = *network_.nodes[n].element;
  element.Solve(t, ends, answer);
  const double node_vapour = node_terms_[n].vapour;
  bool floored = false;
  if (cavities) {
    AdvanceNodeCavity(n, ends, answer);
  } else {
    // The floor holds at a node and its pipes' end sections where a cavity could open.
    bool below = answer.head < node_vapour;
    for (int k = 0; k < count && !below; ++k) {
      below = end_work_[k].known - end_work_[k].b * answer.flows[k] < end_terms_[first + k].vapour;
    }
    floored = below &&
              element.SolveAtCavity(t, ends, node_vapour, std::span(cavity_flows_.data(), count));
    if (floored) answer.head = std::max(answer.head, node_vapour);
  }
  next_.node_head[n] = answer.head;
  for (int k = 0; k < count; ++k) {
    const EndTerms& end = end_terms_[first + k];
    const double q = answer.flows[k];
    const int64_t s = end.section;
    new_head[s] = end_work_[k].known - end.b * q;
    new_flow[s] = end.outlet ? q : -q;
    if (cavities) next_upstream_flow_[s] = new_flow[s];
    if (floored) new_head[s] = std::max(new_head[s], end.vapour);
  }
}

void Transient::AdvanceNodeCavity(size_t node, std::span<const PipeEnd> ends, NodeAnswer& answer) {
  if (AdvanceSideCavities(node, ends, answer)) return;
  double& volume = node_cavity_[node];
  const double vapour = VapourHead(network_.nodes[node].elevation);
  if (volume <= 0 && !(answer.head < vapour)) return;
  const Element& element = *network_.nodes[node].element;
  const double t = time();
  const std::span<double> flows(cavity_flows_.data(), ends.size());
  // What flows into the cavity at the head, less what leaves it; it falls as the head rises.
  const auto inflow = [&](double head) -> std::optional<double> {
    const std::optional<double> leaving = element.SolveAtCavity(t, ends, head, flows);
    if (!leaving) return std::nullopt;
    double sum = -*leaving;
    for (double q : flows) sum += q;
    return sum;
  };
  const std::optional<double> at_vapour = inflow(vapour);
  if (!at_vapour) return;  // no cavity opens here: the element's answer stands
  const double dt = grid_.time_step;
  const size_t place = section_cavity_.size() + node;
  const double grown = volume - dt * *at_vapour;
  if (grown > 0) {
    if (!cavity_log_.IsOpen(place)) cavity_log_.Open(place, PlaceOfNode(node), t);
    cavity_log_.Grow(place, grown);
    volume = grown;
    answer.head = vapour;
    std::copy(flows.begin(), flows.end(), answer.flows.begin());
    return;
  }
  if (volume <= 0) return;  // the head just touched the vapour's: the liquid's answer stands
  // The flows close the cavity within the step: the head, above the vapour's and at most the
  // liquid's, at which the inflow takes what is left of it, volume/Δt.
  const double wanted = volume / dt;
  const double head = CollapseHead(vapour, std::max(answer.head, vapour), *at_vapour - wanted,
                                   1e-14 * wanted, [&](double h) { return *inflow(h) - wanted; });
  inflow(head);
  volume = 0;
  answer.head = head;
  std::copy(flows.begin(), flows.end(), answer.flows.begin());
  cavity_log_.Collapse(place, t, head);
}

bool Transient::AdvanceSideCavities(size_t node, std::span<const PipeEnd> ends,
                                    NodeAnswer& answer) {
  Element& element = *network_.nodes[node].element;
  const double t = time();
  const std::span<double> flows(cavity_flows_.data(), ends.size());
  HeldSides held;
  SideAnswer sides;
  if (!element.SolveSides(t, ends, held, flows, sides)) return false;
  downstream_head_[node] = sides.head[1];
  double* volume[2] = {&node_cavity_[node], &downstream_cavity_[node]};
  const double vapour = node_terms_[node].vapour;
  const double liquid_head[2] = {sides.head[0], sides.head[1]};
  bool any = false;
  for (int s = 0; s < 2; ++s) {
    if (*volume[s] > 0 || sides.head[s] < vapour) {
      held[s] = vapour;
      any = true;
    }
  }
  if (!any) return true;  // the liquid's answer stands
  const double dt = grid_.time_step;
  // A free side that the other's cavity brings below the vapour's head is held too; a side
  // without a cavity that the vapour's head would fill rather than empty is left free, as its
  // head only touched the vapour's.
  bool freed[2] = {false, false};
  for (int round = 0; round < 4; ++round) {
    element.SolveSides(t, ends, held, flows, sides);
    bool changed = false;
    for (int s = 0; s < 2; ++s) {
      if (!held[s] && !freed[s] && sides.head[s] < vapour) {
        held[s] = vapour;
        changed = true;
      } else if (held[s] && *volume[s] <= 0 && !(sides.inflow[s] < 0)) {
        held[s].reset();
        freed[s] = changed = true;
      }
    }
    if (!changed) break;
  }
  if (!held[0] && !held[1]) {
    downstream_head_[node] = liquid_head[1];
    return true;  // the liquid's answer stands
  }
  // The sides whose cavities the flows close within the step, each at the head at which its
  // inflow takes what is left of it, the other side as it stands; with both closing, each in
  // turn until both are closed.
  bool collapsing[2] = {false, false};
  for (int pass = 0; pass < 2; ++pass) {
    bool more = false;
    for (int s = 0; s < 2; ++s) {
      if (held[s] && !collapsing[s] && *volume[s] > 0 && *volume[s] - dt * sides.inflow[s] <= 0) {
        collapsing[s] = more = true;
      }
    }
    if (!more) break;
    const int rounds = collapsing[0] && collapsing[1] ? 50 : 1;
    for (int round = 0; round < rounds; ++round) {
      for (int s = 0; s < 2; ++s) {
        if (!collapsing[s]) continue;
        const double wanted = *volume[s] / dt;
        const auto excess = [&](double head) {
          held[s] = head;
          element.SolveSides(t, ends, held, flows, sides);
          return sides.inflow[s] - wanted;
        };
        const double at_vapour = excess(vapour);
        held[s] = CollapseHead(vapour, std::max(liquid_head[s], vapour), at_vapour, 1e-14 * wanted,
                               excess);
      }
      element.SolveSides(t, ends, held, flows, sides);
      bool closed = true;
      for (int s = 0; s < 2; ++s) {
        closed = closed && (!collapsing[s] || std::fabs(sides.inflow[s] - *volume[s] / dt) <=
                                                  1e-14 * *volume[s] / dt);
      }
      if (closed) break;
    }
  }
  for (int s = 0; s < 2; ++s) {
    if (!held[s]) continue;
    const size_t place = section_cavity_.size() + (s == 0 ? 0 : node_cavity_.size()) + node;
    if (collapsing[s]) {
      *volume[s] = 0;
      cavity_log_.Collapse(place, t, *held[s]);
      continue;
    }
    const double grown = *volume[s] - dt * sides.inflow[s];
    if (!(grown > 0)) {  // a side the other's collapse has filled just as it opened
      *volume[s] = 0;
      if (cavity_log_.IsOpen(place)) cavity_log_.Collapse(place, t, *held[s]);
      continue;
    }
    if (!cavity_log_.IsOpen(place)) cavity_log_.Open(place, PlaceOfNode(node, s), t);
    cavity_log_.Grow(place, grown);
    *volume[s] = grown;
  }
  element.KeepSides(sides);
  answer.head = sides.head[0];
  std::copy(flows.begin(), flows.end(), answer.flows.begin());
  downstream_head_[node] = sides.head[1];
  return true;
}

Cavity Transient::PlaceOfSection(int pipe, int64_t section) const {
  Cavity where;
  where.pipe = pipe;
  where.section = section;
  where.chainage = pipe_chainage_[pipe] + SectionDistance(pipe, section);
  where.elevation = section_elevation_[section];
  return where;
}

Cavity Transient::PlaceOfNode(size_t node, int side) const {
  // Where its first pipe end is: a pipe's outlet, else an inlet.
  const EndAt& end = ends_[node_first_end_[node]];
  Cavity where;
  where.node = static_cast<int>(node);
  where.side = side;
  where.elevation = network_.nodes[node].elevation;
  where.chainage = pipe_chainage_[end.pipe] + (end.outlet ? network_.pipes[end.pipe].length : 0);
  return where;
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
