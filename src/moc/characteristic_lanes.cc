// The characteristics in two lanes of SSE2, the choice of the widest lanes, and the sections that
// fill no register, one at a time by friction.h itself.
#include "moc/characteristic_lanes.h"

#include <emmintrin.h>

#include <cmath>

#include "moc/characteristic_lanes_kernel.h"

namespace moc {

namespace characteristic_lanes {
// Built with AVX2 in characteristic_lanes_avx2.cc: sections begin … end − 1, a multiple of four.
void CharacteristicsInFour(const SectionCharacteristics& at, int64_t begin, int64_t end);
}  // namespace characteristic_lanes

namespace {

struct TwoLanes {
  using V = __m128d;
  static constexpr int kWidth = 2;
  static V Set1(double x) { return _mm_set1_pd(x); }
  static V Load(const double* p) { return _mm_loadu_pd(p); }
  static void Store(double* p, V v) { _mm_storeu_pd(p, v); }
  static V Add(V a, V b) { return _mm_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm_sub_pd(a, b); }
  static V Mul(V a, V b) { return _mm_mul_pd(a, b); }
  static V Div(V a, V b) { return _mm_div_pd(a, b); }
  static V Sqrt(V a) { return _mm_sqrt_pd(a); }
  static V And(V a, V b) { return _mm_and_pd(a, b); }
  static V AndNot(V a, V b) { return _mm_andnot_pd(a, b); }
  static V Or(V a, V b) { return _mm_or_pd(a, b); }
  static V Greater(V a, V b) { return _mm_cmpgt_pd(a, b); }
  static V NotGreater(V a, V b) { return _mm_cmple_pd(a, b); }
  static int Mask(V a) { return _mm_movemask_pd(a); }
  template <class Term>
  static V Pick(const PipeStepTerms* const* pipes, Term term) {
    return _mm_set_pd(term(*pipes[1]), term(*pipes[0]));
  }
};

void OneAtATime(const SectionCharacteristics& at, int64_t s) {
  const PipeStepTerms& pipe = at.pipes[at.pipe_of[s]];
  const double q = at.flow[s];
  const double friction =
      pipe.reach_loss * FrictionFactor(pipe.bore, pipe.bore.Reynolds(q)) * q * std::fabs(q);
  at.c_plus[s] = at.head[s] + pipe.b * q - friction;
  at.c_minus[s] = at.head[s] - pipe.b * q + friction;
}

}  // namespace

CharacteristicLanes WidestCharacteristicLanes() {
  static const CharacteristicLanes widest =
      __builtin_cpu_supports("avx2") ? CharacteristicLanes::kFour : CharacteristicLanes::kTwo;
  return widest;
}

void ComputeCharacteristics(const SectionCharacteristics& sections, int64_t begin, int64_t end) {
  ComputeCharacteristics(sections, begin, end, WidestCharacteristicLanes());
}

void ComputeCharacteristics(const SectionCharacteristics& sections, int64_t begin, int64_t end,
                            CharacteristicLanes lanes) {
  if (lanes == CharacteristicLanes::kFour) {
    const int64_t fours = begin + (end - begin) / 4 * 4;
    characteristic_lanes::CharacteristicsInFour(sections, begin, fours);
    begin = fours;
  }
  const int64_t twos = begin + (end - begin) / 2 * 2;
  characteristic_lanes::Characteristics<TwoLanes>(sections, begin, twos);
  if (twos < end) OneAtATime(sections, twos);
}

}  // namespace moc
