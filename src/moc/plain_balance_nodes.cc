// The plain nodes' passes: each division in a loop of its own over contiguous operands, which the
// compiler takes several lanes at a time; gathers and scatters in loops of their own beside them.
#include "moc/plain_balance_nodes.h"

#include <algorithm>
#include <bit>

namespace moc {

void PlainBalanceNodes::Assign(std::span<const Node> nodes, std::span<const End> ends,
                               std::span<const int> first_end) {
  const auto end_count = [&](size_t i) { return first_end[i + 1] - first_end[i]; };
  std::vector<int> counts;
  for (size_t i = 0; i < nodes.size(); ++i) counts.push_back(end_count(i));
  std::sort(counts.begin(), counts.end());
  counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
  groups_.clear();
  slot_of_.assign(nodes.size(), -1);
  for (auto* list : {&section_, &foot_}) list->resize(ends.size());
  for (auto* list : {&b_, &vapour_, &known_, &flow_, &end_head_}) list->resize(ends.size());
  sign_.resize(ends.size());
  node_.resize(nodes.size());
  for (auto* list : {&outflow_, &conductance_, &node_vapour_, &weighted_, &head_}) {
    list->resize(nodes.size());
  }
  refused_.resize(nodes.size());
  Group group;
  for (int count : counts) {
    group.first += group.count;
    group.end_first += static_cast<size_t>(group.ends) * group.count;
    group.ends = count;
    group.count = 0;
    for (size_t i = 0; i < nodes.size(); ++i) group.count += end_count(i) == count;
    int slot = group.first;
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (end_count(i) != count) continue;
      slot_of_[i] = slot;
      node_[slot] = nodes[i].node;
      outflow_[slot] = nodes[i].outflow;
      conductance_[slot] = nodes[i].conductance;
      node_vapour_[slot] = nodes[i].vapour;
      for (int j = 0; j < count; ++j) {
        const End& end = ends[first_end[i] + j];
        const size_t e =
            group.end_first + static_cast<size_t>(j) * group.count + (slot - group.first);
        section_[e] = end.section;
        foot_[e] = end.foot;
        b_[e] = end.b;
        vapour_[e] = end.vapour;
        sign_[e] = end.outlet ? 0 : std::bit_cast<uint64_t>(-0.0);
      }
      ++slot;
    }
    groups_.push_back(group);
  }
}

// Built twice, the loops in four lanes of AVX2 and in two of SSE2, the processor's choice taken
// once: a division's float is the same in any lane. (Not by the compilers' function clones,
// which not every compiler of the project links for a member function.)
void PlainBalanceNodes::Solve(const double* characteristics, const double* node_cavity,
                              const Output& out) {
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) {
    SolveWide(characteristics, node_cavity, out);
  } else {
    SolveNarrow(characteristics, node_cavity, out);
  }
}

void PlainBalanceNodes::SolveWide(const double* characteristics, const double* node_cavity,
                                  const Output& out) {
  SolveIn(characteristics, node_cavity, out);
}

void PlainBalanceNodes::SolveNarrow(const double* characteristics, const double* node_cavity,
                                    const Output& out) {
  SolveIn(characteristics, node_cavity, out);
}

void PlainBalanceNodes::SolveIn(const double* characteristics, const double* node_cavity,
                                const Output& out) {
  const size_t end_count = section_.size();
  const double* b = b_.data();
  const double* vapour = vapour_.data();
  double* known = known_.data();
  double* flow = flow_.data();
  double* end_head = end_head_.data();
  for (size_t e = 0; e < end_count; ++e) known[e] = characteristics[foot_[e]];
  for (const Group& group : groups_) {
    const size_t count = static_cast<size_t>(group.count);
    double* weighted = weighted_.data() + group.first;
    double* head = head_.data() + group.first;
    const double* outflow = outflow_.data() + group.first;
    const double* conductance = conductance_.data() + group.first;
    const double* node_vapour = node_vapour_.data() + group.first;
    uint8_t* refused = refused_.data() + group.first;
    std::fill_n(weighted, count, 0.0);
    for (int j = 0; j < group.ends; ++j) {
      const size_t at = group.end_first + static_cast<size_t>(j) * count;
      for (size_t k = 0; k < count; ++k) weighted[k] += known[at + k] / b[at + k];
    }
    for (size_t k = 0; k < count; ++k) head[k] = (weighted[k] - outflow[k]) / conductance[k];
    for (size_t k = 0; k < count; ++k) {
      const size_t node = node_[group.first + k];
      refused[k] = head[k] < node_vapour[k] || (node_cavity && !(node_cavity[node] <= 0));
    }
    for (int j = 0; j < group.ends; ++j) {
      const size_t at = group.end_first + static_cast<size_t>(j) * count;
      for (size_t k = 0; k < count; ++k) {
        flow[at + k] = (known[at + k] - head[k]) / b[at + k];
        end_head[at + k] = known[at + k] - b[at + k] * flow[at + k];
      }
      // With the floor, an end section below the vapour's head is the element's to hold.
      if (node_cavity == nullptr) {
        for (size_t k = 0; k < count; ++k) refused[k] |= end_head[at + k] < vapour[at + k];
      }
    }
  }
  for (size_t e = 0; e < end_count; ++e) {
    const int64_t s = section_[e];
    out.head[s] = end_head[e];
    out.flow[s] = std::bit_cast<double>(std::bit_cast<uint64_t>(flow[e]) ^ sign_[e]);
  }
  if (out.upstream_flow != nullptr) {
    for (size_t e = 0; e < end_count; ++e) out.upstream_flow[section_[e]] = out.flow[section_[e]];
  }
  for (size_t slot = 0; slot < node_.size(); ++slot) out.node_head[node_[slot]] = head_[slot];
}

}  // namespace moc
