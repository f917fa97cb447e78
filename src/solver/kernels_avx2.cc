// The kernels four entries at a time in 256-bit registers (built with -mavx2, run only
// where Runs(Lanes::kAvx2)).
#include <immintrin.h>

#include "solver/kernel_table.h"

namespace solver {
namespace {

struct Avx2 {
  static constexpr int kLanes = LaneCount(Lanes::kAvx2);
  using D = lanes::D<Avx2>;
  using Mask = lanes::Mask<Avx2>;

  static D Sqrt(D x) { return _mm256_sqrt_pd(x); }
  static D RoundToFloat(D x) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(x)); }
  static D Gather(const double* base, Mask index) {
    return _mm256_i64gather_pd(base, reinterpret_cast<__m256i>(index), 8);
  }
  static D LoadFloats(const float* from) { return _mm256_cvtps_pd(_mm_loadu_ps(from)); }
  static void StoreFloats(float* to, D x) { _mm_storeu_ps(to, _mm256_cvtpd_ps(x)); }
  static void Scatter(double* base, Mask index, D x) {
    for (int l = 0; l < kLanes; ++l) base[index[l]] = x[l];
  }
  static bool Any(Mask mask) {
    const __m256i v = reinterpret_cast<__m256i>(mask);
    return !_mm256_testz_si256(v, v);
  }
};

}  // namespace

const Kernels kAvx2Kernels = lanes::KernelTable<Avx2>();

}  // namespace solver
