// The kernel of characteristic_lanes.h over a register's lanes, for the files that build it with
// their instruction sets: Lanes is a struct of that file's own (in its unnamed namespace, so that
// each instantiation stays in its file) with the type V of kWidth doubles and Set1, Load, Store,
// Add, Sub, Mul, Div, Sqrt, And, AndNot, Or, Greater, NotGreater (a lane's mask), Mask (its lanes'
// bits) and Pick (per lane, from each pipe's term). Nothing here may call a function that is not
// inline always: one compiled for wider instructions must not stand in for the plain program's.
#pragma once

#include <cstdint>

#include "moc/characteristic_lanes.h"

namespace moc::characteristic_lanes {

template <class Lanes>
typename Lanes::V Select(typename Lanes::V mask, typename Lanes::V yes, typename Lanes::V no) {
  return Lanes::Or(Lanes::And(mask, yes), Lanes::AndNot(mask, no));
}

// Darcy's λ of each lane, as FrictionFactor(bore, bore.Reynolds(q)) gives it.
template <class Lanes>
typename Lanes::V FrictionFactors(typename Lanes::V q, const PipeStepTerms* const* pipes) {
  using V = typename Lanes::V;
  constexpr int kAll = (1 << Lanes::kWidth) - 1;
  const V magnitude = Lanes::AndNot(Lanes::Set1(-0.0), q);
  const V least = Lanes::Pick(pipes, [](const PipeStepTerms& p) { return p.bore.least_flow; });
  // Bore::Reynolds' comparisons: a NaN flow fails the first, and so counts as the floor.
  const V floored = Select<Lanes>(Lanes::Greater(magnitude, least), magnitude, least);
  V reynolds = Lanes::Mul(
      floored, Lanes::Pick(pipes, [](const PipeStepTerms& p) { return p.bore.reynolds_per_flow; }));
  const V least_reynolds = Lanes::Set1(kLeastReynolds);
  reynolds = Select<Lanes>(Lanes::Greater(reynolds, least_reynolds), reynolds, least_reynolds);
  const V laminar = Lanes::NotGreater(reynolds, Lanes::Set1(kLaminarReynolds));
  const V blasius_limit =
      Lanes::Pick(pipes, [](const PipeStepTerms& p) { return p.bore.blasius_limit; });
  const V blasius = Lanes::AndNot(laminar, Lanes::NotGreater(reynolds, blasius_limit));
  const int laminar_lanes = Lanes::Mask(laminar), blasius_lanes = Lanes::Mask(blasius);
  // 64/Re for the laminar law, 68/Re for Altshul's; Blasius' takes no quotient of Re.
  const V quotient =
      blasius_lanes == kAll
          ? Lanes::Set1(0)
          : Lanes::Div(Select<Lanes>(laminar, Lanes::Set1(64), Lanes::Set1(68)), reynolds);
  if (laminar_lanes == kAll) return quotient;
  const V altshul_sum = Lanes::Add(
      Lanes::Pick(pipes, [](const PipeStepTerms& p) { return p.bore.relative_roughness; }),
      quotient);
  const V root = Lanes::Sqrt(Lanes::Sqrt(Select<Lanes>(blasius, reynolds, altshul_sum)));
  const V altshul = Lanes::Mul(Lanes::Set1(0.11), root);
  const V turbulent = blasius_lanes == 0
                          ? altshul
                          : Select<Lanes>(blasius, Lanes::Div(Lanes::Set1(0.316), root), altshul);
  return Select<Lanes>(laminar, quotient, turbulent);
}

// Sections begin … end − 1, end − begin a multiple of the lanes.
template <class Lanes>
void Characteristics(const SectionCharacteristics& at, int64_t begin, int64_t end) {
  using V = typename Lanes::V;
  const PipeStepTerms* pipes[Lanes::kWidth];
  for (int64_t s = begin; s < end; s += Lanes::kWidth) {
    for (int k = 0; k < Lanes::kWidth; ++k) pipes[k] = &at.pipes[at.pipe_of[s + k]];
    const V q = Lanes::Load(at.flow + s);
    const V h = Lanes::Load(at.head + s);
    const V lambda = FrictionFactors<Lanes>(q, pipes);
    // R·Q|Q| as (reach_loss·λ·Q)·|Q|, the scalar expression's order.
    const V reach_loss = Lanes::Pick(pipes, [](const PipeStepTerms& p) { return p.reach_loss; });
    const V friction = Lanes::Mul(Lanes::Mul(Lanes::Mul(reach_loss, lambda), q),
                                  Lanes::AndNot(Lanes::Set1(-0.0), q));
    const V bq = Lanes::Mul(Lanes::Pick(pipes, [](const PipeStepTerms& p) { return p.b; }), q);
    Lanes::Store(at.c_plus + s, Lanes::Sub(Lanes::Add(h, bq), friction));
    Lanes::Store(at.c_minus + s, Lanes::Add(Lanes::Sub(h, bq), friction));
  }
}

}  // namespace moc::characteristic_lanes
