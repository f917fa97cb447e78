// The kernels eight entries at a time in 512-bit registers (built with AVX-512 F, DQ,
// VL and BW, run only where Runs(Lanes::kAvx512)).
#include <immintrin.h>

#include <cstring>

#include "solver/kernel_table.h"

namespace solver {
namespace {

struct Avx512 {
  static constexpr int kLanes = LaneCount(Lanes::kAvx512);
  using D = lanes::D<Avx512>;
  using Mask = lanes::Mask<Avx512>;
  static constexpr __mmask8 kEveryLane = 0xFF;

  static __m512d Register(D x) {
    __m512d v;
    std::memcpy(&v, &x, sizeof x);
    return v;
  }
  static __m512i Register(Mask x) {
    __m512i v;
    std::memcpy(&v, &x, sizeof x);
    return v;
  }
  static D FromRegister(__m512d v) {
    D x;
    std::memcpy(&x, &v, sizeof x);
    return x;
  }

  // The masked forms, every lane selected: the plain ones start from an undefined register,
  // which GCC 12 takes for an uninitialised read.
  static D Sqrt(D x) {
    const __m512d v = Register(x);
    return FromRegister(_mm512_mask_sqrt_pd(v, kEveryLane, v));
  }
  static D RoundToFloat(D x) {
    return FromRegister(
        _mm512_maskz_cvtps_pd(kEveryLane, _mm512_maskz_cvtpd_ps(kEveryLane, Register(x))));
  }
  static D Gather(const double* base, Mask index) {
    return FromRegister(
        _mm512_mask_i64gather_pd(_mm512_setzero_pd(), kEveryLane, Register(index), base, 8));
  }
  static D LoadFloats(const float* from) {
    return FromRegister(_mm512_maskz_cvtps_pd(kEveryLane, _mm256_loadu_ps(from)));
  }
  static void StoreFloats(float* to, D x) {
    _mm256_storeu_ps(to, _mm512_maskz_cvtpd_ps(kEveryLane, Register(x)));
  }
  static void Scatter(double* base, Mask index, D x) {
    _mm512_i64scatter_pd(base, Register(index), Register(x), 8);
  }
  static bool Any(Mask mask) {
    const __m512i v = Register(mask);
    return _mm512_test_epi64_mask(v, v) != 0;
  }
};

}  // namespace

const Kernels kAvx512Kernels = lanes::KernelTable<Avx512>();

}  // namespace solver
