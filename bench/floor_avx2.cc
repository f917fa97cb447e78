// The floor's vector operations in 256-bit registers (built with -mavx2).
#include <immintrin.h>

#include "floor_streams.h"

namespace bench {
namespace {

struct Avx2 {
  using V = __m256d;
  static V Broadcast(double x) { return _mm256_set1_pd(x); }
  static V Divide(V a, V b) { return _mm256_div_pd(a, b); }
  static V Root(V a) { return _mm256_sqrt_pd(a); }
  static double First(V a) { return _mm256_cvtsd_f64(a); }
};

}  // namespace

double DoFloorOperationsAvx2(const FloorCounts& counts) { return RunFloorStreams<Avx2>(counts); }

}  // namespace bench
