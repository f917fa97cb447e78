// A node whose pipe ends feed a device beside the line (a tank, a vessel, a relief or air
// valve): the head at which what the ends bring is what the device draws.
#pragma once

#include <cmath>
#include <span>

#include "moc/element.h"

namespace moc {

// What a device draws from its node at a head: the flow out of the line into it and how fast
// that flow grows with the head (its slope, ≥ 0; an estimate is enough, it only speeds the
// search).
struct Draw {
  double flow = 0;   // m³/s
  double slope = 0;  // m²/s
};

// The head at which Σq − draw, falling as the head rises, is nothing: Newton's steps inside a
// bracket that each step narrows, from `head`. `excess_at(head, &slope, &scale)` gives Σq − draw,
// its slope (the ends' and the draw's) and the size of its terms; a device whose ends and draw
// allow it may work these out more cheaply than BalanceWithDraw does, to the same bits.
template <typename ExcessAt>
double SearchBalance(double head, ExcessAt excess_at) {
  constexpr int kMostIterations = 200;
  double low = -HUGE_VAL, high = HUGE_VAL, push = 0, before = HUGE_VAL;
  for (int k = 0; k < kMostIterations; ++k) {
    double slope, scale;
    const double excess = excess_at(head, &slope, &scale);
    if (excess == 0) break;
    (excess > 0 ? low : high) = head;
    double next = head + excess / slope;
    // Newton's steps that do not halve the excess circle a root where the draw's slope is
    // infinite (an orifice at no flow): halve the bracket instead.
    const bool slow = std::fabs(excess) > 0.5 * before;
    before = std::fabs(excess);
    if (slow && low > -HUGE_VAL && high < HUGE_VAL) next = (low + high) / 2;
    // A step too small to move the head ends the search where the root lies within a few of
    // such steps (a draw that changes fast with the head, as a tank's, leaves an excess of
    // rounding that no head can remove); otherwise the slope was overstated (a kink of the
    // draw) and the step grows until the bracket closes.
    const double least_step = 1e-13 * (1 + std::fabs(head));
    if (std::fabs(next - head) <= least_step) {
      if (high - low <= 4 * least_step || std::fabs(excess) <= 1e-12 * scale) break;
      const double probe = head + (excess > 0 ? 4 : -4) * least_step;
      double probe_slope, probe_scale;
      const double beyond = excess_at(probe, &probe_slope, &probe_scale);
      if ((beyond > 0) != (excess > 0)) break;
      push = std::max(2 * push, 8 * least_step);
      next = head + (excess > 0 ? push : -push);
    }
    if (!(next > low && next < high)) next = (low + high) / 2;
    head = next;
  }
  return head;
}

// The head at which the ends alone balance without their fittings: Σ (known/b) / Σ 1/b.
inline double PlainBalanceHead(std::span<const PipeEnd> ends) {
  double weighted = 0, weights = 0;
  for (const PipeEnd& end : ends) {
    weighted += end.known / end.b;
    weights += 1 / end.b;
  }
  return weighted / weights;
}

// Σ q_k of the ends at the answer's head, each q_k set in the answer.
inline double SetEndFlows(std::span<const PipeEnd> ends, NodeAnswer& answer) {
  double taken = 0;
  for (size_t k = 0; k < ends.size(); ++k) {
    answer.flows[k] = ends[k].FlowAtHead(answer.head);
    taken += answer.flows[k];
  }
  return taken;
}

// Solves Σ q_k(H) = draw(H), with draw nondecreasing in H, and fills the answer; returns Σ q_k,
// what the device takes, so that the node loses no volume to the search's last digits.
// `draw(head)` returns a Draw.
template <typename DrawAt>
double BalanceWithDraw(std::span<const PipeEnd> ends, DrawAt draw, NodeAnswer& answer) {
  // Σq − draw at a head, with its slope (the ends' and the draw's) and the size of its terms.
  auto excess_at = [&](double at, double* slope, double* scale) {
    double excess = 0;
    *slope = 0;
    *scale = 0;
    for (const PipeEnd& end : ends) {
      const double q = end.FlowAtHead(at);
      excess += q;
      *scale += std::fabs(q);
      *slope += 1 / (end.b + 2 * end.loss * std::fabs(q));
    }
    const Draw drawn = draw(at);
    *slope += drawn.slope;
    *scale += std::fabs(drawn.flow);
    return excess - drawn.flow;
  };
  answer.head = SearchBalance(PlainBalanceHead(ends), excess_at);
  return SetEndFlows(ends, answer);
}

}  // namespace moc
