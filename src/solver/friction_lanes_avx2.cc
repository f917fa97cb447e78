// The friction losses eight entries at a time in pairs of 256-bit registers (built with
// -mavx2, run only where Runs(Lanes::kAvx2)).
#include <immintrin.h>

#include <cstring>

#include "solver/friction_kernels.h"
#include "solver/friction_lanes.h"

namespace solver {
namespace {

struct Avx2 {
  static constexpr int kLanes = 8;
  using D = lanes::D<Avx2>;
  using Mask = lanes::Mask<Avx2>;

  // Each half of eight lanes by `f`, from and to __m256d or __m256i.
  template <typename Half, typename Result, typename From, typename F>
  [[gnu::always_inline]] static Result ByHalves(From x, F f) {
    Half half[2];
    std::memcpy(half, &x, sizeof x);
    decltype(f(half[0])) result[2] = {f(half[0]), f(half[1])};
    Result out;
    std::memcpy(&out, result, sizeof out);
    return out;
  }

  static D Sqrt(D x) {
    return ByHalves<__m256d, D>(x, [](__m256d h) { return _mm256_sqrt_pd(h); });
  }
  static D RoundToFloat(D x) {
    return ByHalves<__m256d, D>(x, [](__m256d h) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(h)); });
  }
  static D Gather(const double* base, Mask index) {
    return ByHalves<__m256i, D>(index, [&](__m256i h) { return _mm256_i64gather_pd(base, h, 8); });
  }
  static bool Any(Mask mask) {
    __m256i half[2];
    std::memcpy(half, &mask, sizeof mask);
    const __m256i either = _mm256_or_si256(half[0], half[1]);
    return !_mm256_testz_si256(either, either);
  }
};

}  // namespace

void FrictionLossesAvx2(pipesurge::Model& m, const FrictionTables& t, FrictionWork& w) {
  lanes::FrictionLossesLanes<Avx2>(m, t, w);
}

}  // namespace solver
