// The kernels one entry at a time, for any x86-64 processor.
#include <cmath>

#include "solver/kernel_table.h"

namespace solver {
namespace {

// One ignores its subscript, so every x[0] here reads the single lane.
struct Scalar {
  static constexpr int kLanes = LaneCount(Lanes::kScalar);
  using D = lanes::D<Scalar>;
  using Mask = lanes::Mask<Scalar>;
  static D Sqrt(D x) { return D{std::sqrt(x[0])}; }
  // The cast rounds to float and the return widens it back exactly, so the lane keeps what a float
  // store would.
  static D RoundToFloat(D x) { return D{static_cast<float>(x[0])}; }
  static D Gather(const double* base, Mask index) { return D{base[index[0]]}; }
  static D LoadFloats(const float* from) { return D{*from}; }
  static void StoreFloats(float* to, D x) { *to = static_cast<float>(x[0]); }
  static void Scatter(double* base, Mask index, D x) { base[index[0]] = x[0]; }
  // A true lane is -1 and a false one 0.
  static bool Any(Mask mask) { return mask[0] != 0; }
};

}  // namespace

const Kernels kScalarKernels = lanes::KernelTable<Scalar>();

}  // namespace solver
