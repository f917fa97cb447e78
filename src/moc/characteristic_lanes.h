// The characteristics leaving every section of a network,
//   C⁺ = H + B·Q − R·Q|Q|,  C⁻ = H − B·Q + R·Q|Q|,  R = λ(Re)·reach_loss,
// several sections at a time in the lanes of a vector register: two with SSE2 (every x86-64
// processor), four with AVX2 where the processor has it. A section's friction takes a division
// and two square roots, the step's costliest work, and the divider takes a register's lanes in
// about the time of one. Each lane gets the operations of its law's formula (friction.h), in the
// same order, its law chosen by a mask instead of a branch, so that every lane's floats are
// FrictionFactor's; a division or the roots that no lane's law needs are not taken. The lanes may
// belong to different pipes: each takes the terms of its section's pipe, so that one loop runs
// over every section, without an end at each pipe.
#pragma once

#include <cstdint>

#include "moc/friction.h"

namespace moc {

// What a step needs of a pipe, in one place.
struct PipeStepTerms {
  int64_t first = 0, last = 0;  // sections
  double b = 0;                 // s/m²
  double half_over_b = 0;       // m²/s: 0.5/b
  double reach_loss = 0;        // Δx/(2g·D·A²): R = λ·reach_loss
  double b_k = 0;               // B times Vardy and Brown's k at the start's flow
  Bore bore;
};

// The sections' characteristics as arrays: per section its head, flow and pipe (an index into
// pipes), and where C⁺ and C⁻ go.
struct SectionCharacteristics {
  const double* head = nullptr;
  const double* flow = nullptr;
  const int32_t* pipe_of = nullptr;
  const PipeStepTerms* pipes = nullptr;
  double* c_plus = nullptr;
  double* c_minus = nullptr;
};

enum class CharacteristicLanes { kTwo, kFour };
// Four where the processor can, else two.
CharacteristicLanes WidestCharacteristicLanes();

// C⁺ and C⁻ of sections begin … end − 1, in the widest lanes, or in the ones asked for (the tests
// compare them; kFour only where WidestCharacteristicLanes gives it).
void ComputeCharacteristics(const SectionCharacteristics& sections, int64_t begin, int64_t end);
void ComputeCharacteristics(const SectionCharacteristics& sections, int64_t begin, int64_t end,
                            CharacteristicLanes lanes);

}  // namespace moc
