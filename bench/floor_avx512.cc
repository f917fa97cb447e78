// The floor's vector operations in 512-bit registers (built with AVX-512 F).
#include <immintrin.h>

#include "floor_streams.h"

namespace bench {
namespace {

struct Avx512 {
  using V = __m512d;
  static V Broadcast(double x) { return _mm512_set1_pd(x); }
  static V Divide(V a, V b) { return _mm512_div_pd(a, b); }
  static V Root(V a) { return _mm512_mask_sqrt_pd(a, 0xFF, a); }  // see kernels_avx512.cc
  static double First(V a) { return _mm512_cvtsd_f64(a); }
};

}  // namespace

double DoFloorOperationsAvx512(const FloorCounts& counts) {
  return RunFloorStreams<Avx512>(counts);
}

}  // namespace bench
