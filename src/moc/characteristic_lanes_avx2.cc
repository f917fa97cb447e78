// The characteristics in four lanes of AVX2; built with -mavx2, called only where the processor
// has it (characteristic_lanes.cc).
#include <immintrin.h>

#include "moc/characteristic_lanes_kernel.h"

namespace moc::characteristic_lanes {

namespace {

struct FourLanes {
  using V = __m256d;
  static constexpr int kWidth = 4;
  static V Set1(double x) { return _mm256_set1_pd(x); }
  static V Load(const double* p) { return _mm256_loadu_pd(p); }
  static void Store(double* p, V v) { _mm256_storeu_pd(p, v); }
  static V Add(V a, V b) { return _mm256_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_pd(a, b); }
  static V Mul(V a, V b) { return _mm256_mul_pd(a, b); }
  static V Div(V a, V b) { return _mm256_div_pd(a, b); }
  static V Sqrt(V a) { return _mm256_sqrt_pd(a); }
  static V And(V a, V b) { return _mm256_and_pd(a, b); }
  static V AndNot(V a, V b) { return _mm256_andnot_pd(a, b); }
  static V Or(V a, V b) { return _mm256_or_pd(a, b); }
  // Ordered and signalling, as the scalar comparisons and SSE2's are: false with a NaN, which
  // raises the invalid operation as they do.
  static V Greater(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GT_OS); }
  static V NotGreater(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LE_OS); }
  static int Mask(V a) { return _mm256_movemask_pd(a); }
  template <class Term>
  static V Pick(const PipeStepTerms* const* pipes, Term term) {
    return _mm256_set_pd(term(*pipes[3]), term(*pipes[2]), term(*pipes[1]), term(*pipes[0]));
  }
};

}  // namespace

void CharacteristicsInFour(const SectionCharacteristics& at, int64_t begin, int64_t end) {
  Characteristics<FourLanes>(at, begin, end);
}

}  // namespace moc::characteristic_lanes
