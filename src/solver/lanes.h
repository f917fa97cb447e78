// Lanes: the arithmetic of several segments (or pieces, or fittings) at once, in the compiler's
// vector extensions. Every operation is the IEEE operation of one lane, correctly rounded as the
// scalar one is: a lane's result does not depend on its neighbours, on the lane count or on the
// instruction set. A lane holds a double; where the model stores a float, the lane holds that
// float exactly (RoundToFloat).
//
// Included only by the kernels of one instruction set each (kernels_*.cc). Everything
// here is a template of the instruction set's tag, which each kernel defines in an anonymous
// namespace: the instances have internal linkage, so that the linker can never hand the code
// built for one instruction set to a caller of another.
#pragma once

#include <cstdint>
#include <cstring>

#include "solver/float_rounding.h"

namespace solver::lanes {

// One lane: a scalar with the few operators of a vector that the kernels use, so that the
// kernels' one source also gives the scalar path (the compiler has no vector of one element).
template <typename T>
struct One {
  T x;
  T& operator[](int) { return x; }
  T operator[](int) const { return x; }

  using Mask = One<int64_t>;
  static Mask Truth(bool b) { return Mask{b ? -1 : 0}; }
#define SOLVER_LANES_ONE_OPERATORS(op, Result, wrap)                           \
  friend Result operator op(One a, One b) { return Result{wrap(a.x op b.x)}; } \
  friend Result operator op(One a, T b) { return Result{wrap(a.x op b)}; }     \
  friend Result operator op(T a, One b) { return Result{wrap(a op b.x)}; }
#define SOLVER_LANES_VALUE(v) (v)
#define SOLVER_LANES_TRUTH(v) ((v) ? -1 : 0)
  SOLVER_LANES_ONE_OPERATORS(+, One, SOLVER_LANES_VALUE)
  SOLVER_LANES_ONE_OPERATORS(-, One, SOLVER_LANES_VALUE)
  SOLVER_LANES_ONE_OPERATORS(*, One, SOLVER_LANES_VALUE)
  SOLVER_LANES_ONE_OPERATORS(/, One, SOLVER_LANES_VALUE)
  SOLVER_LANES_ONE_OPERATORS(<, Mask, SOLVER_LANES_TRUTH)
  SOLVER_LANES_ONE_OPERATORS(<=, Mask, SOLVER_LANES_TRUTH)
  SOLVER_LANES_ONE_OPERATORS(>, Mask, SOLVER_LANES_TRUTH)
  SOLVER_LANES_ONE_OPERATORS(>=, Mask, SOLVER_LANES_TRUTH)
#undef SOLVER_LANES_ONE_OPERATORS
#undef SOLVER_LANES_VALUE
#undef SOLVER_LANES_TRUTH
  friend One operator&(One a, One b) { return One{a.x & b.x}; }
  friend One operator|(One a, One b) { return One{a.x | b.x}; }
  friend One operator~(One a) { return One{~a.x}; }
  friend One operator&(One a, T b) { return One{a.x & b}; }
  friend One operator>>(One a, int b) { return One{a.x >> b}; }
};

// Four and eight lanes. (The vector extensions take no size that depends on a template
// parameter.) A mask lane is -1 for true, 0 for false.
using Doubles4 = double __attribute__((vector_size(32)));
using Mask4 = int64_t __attribute__((vector_size(32)));
using Doubles8 = double __attribute__((vector_size(64)));
using Mask8 = int64_t __attribute__((vector_size(64)));
using Unsigned8 = uint64_t __attribute__((vector_size(64)));

// Isa: a tag with `static constexpr int kLanes` (1, 4 or 8) and, for its D and Mask, the
// primitives that the compiler does not lower well by itself:
//   static D Sqrt(D);                          each lane's correctly rounded square root
//   static D RoundToFloat(D);                  each lane to float and back
//   static D Gather(const double*, Mask);      base[index] for each lane's index
//   static void Scatter(double*, Mask, D);     base[index] = x for each lane (lanes of one index
//                                              carry one value)
//   static bool Any(Mask);                     whether any lane is true
//   static D LoadFloats(const float*);         kLanes floats, each held exactly
//   static void StoreFloats(float*, D);        each lane rounded to a float
template <typename Isa, int kLanes = Isa::kLanes>
struct Of;

template <typename Isa>
struct Of<Isa, 8> {
  using D = Doubles8;
  using Mask = Mask8;
  using Bits = Unsigned8;  // for DecidesFloatBits
  using Bit = uint64_t;    // one lane of Bits
};

template <typename Isa>
struct Of<Isa, 4> {
  using D = Doubles4;
  using Mask = Mask4;
  using Bits = Mask4;  // AVX2: signed lanes
  using Bit = int64_t;
};

template <typename Isa>
struct Of<Isa, 1> {
  using D = One<double>;
  using Mask = One<int64_t>;
  using Bits = uint64_t;
  using Bit = uint64_t;
};

template <typename Isa>
using D = typename Of<Isa>::D;
template <typename Isa>
using Mask = typename Of<Isa>::Mask;

template <typename Isa>
[[gnu::always_inline]] inline D<Isa> Load(const double* from) {
  D<Isa> v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

template <typename Isa>
[[gnu::always_inline]] inline void Store(double* to, D<Isa> v) {
  std::memcpy(to, &v, sizeof v);
}

template <typename Isa>
[[gnu::always_inline]] inline Mask<Isa> LoadMask(const int64_t* from) {
  Mask<Isa> v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

template <typename Isa>
[[gnu::always_inline]] inline D<Isa> Broadcast(double x) {
  return D<Isa>{} + x;
}

// base[index[l]] in every lane l.
template <typename Isa>
[[gnu::always_inline]] inline D<Isa> Gather(const double* base, Mask<Isa> index) {
  return Isa::Gather(base, index);
}

template <typename Isa>
[[gnu::always_inline]] inline D<Isa> Gather(const double* base, const int64_t* index) {
  return Isa::Gather(base, LoadMask<Isa>(index));
}

template <typename Isa>
[[gnu::always_inline]] inline D<Isa> Select(Mask<Isa> mask, D<Isa> yes, D<Isa> no) {
  if constexpr (Isa::kLanes == 1) {
    return mask[0] ? yes : no;
  } else {
    return mask ? yes : no;
  }
}

template <typename Isa>
[[gnu::always_inline]] inline bool Any(Mask<Isa> mask) {
  return Isa::Any(mask);
}

// The float nearest each lane, as a double: what storing the lane's value in a float gives.
template <typename Isa>
[[gnu::always_inline]] inline D<Isa> RoundToFloat(D<Isa> x) {
  return Isa::RoundToFloat(x);
}

// |x| of each lane, as fabs gives it (-0 too becomes +0).
template <typename Isa>
[[gnu::always_inline]] inline D<Isa> Abs(D<Isa> x) {
  Mask<Isa> bits;
  std::memcpy(&bits, &x, sizeof bits);
  bits = bits & INT64_MAX;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// The floors of the loss formulas: a float below `floor` (compared exactly, as a double) takes
// the float of the floor.
template <typename Isa>
[[gnu::always_inline]] inline D<Isa> AtLeast(D<Isa> x, double floor) {
  return Select<Isa>(x < floor, Broadcast<Isa>(static_cast<float>(floor)), x);
}

// RoundToFloat for an x that DecidesFloatBits accepts, or that is a float already (0 too), in
// two integer operations instead of two conversions: neither kind lies on a halfway point between
// two floats, so rounding the dropped bits half away from zero is rounding to nearest.
template <typename Isa>
[[gnu::always_inline]] inline D<Isa> RoundDecidedToFloat(D<Isa> x) {
  using Bits = typename Of<Isa>::Bits;
  using Bit = typename Of<Isa>::Bit;
  constexpr Bit kHalfDropped = Bit{1} << 28;
  constexpr Bit kKept = ~((Bit{1} << 29) - 1);
  Bits bits;
  std::memcpy(&bits, &x, sizeof bits);
  bits = (bits + kHalfDropped) & kKept;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

template <typename Isa>
[[gnu::always_inline]] inline void StoreMask(int64_t* to, Mask<Isa> v) {
  std::memcpy(to, &v, sizeof v);
}

// AtLeast for one value.
inline double AtLeast(double x, double floor) { return x < floor ? static_cast<float>(floor) : x; }

// The floats of a phase's extended expressions, as Stored gives them one at a time: from the
// double approximation where `quick` allows it and DecidesFloat proves it, from the entry's
// extended expression otherwise. The phase's loop takes each group's approximations (Take); the
// entries they leave undecided, about one in ten million, are recorded and computed after the
// loop (Settle). So the loop holds no extended arithmetic, and no vector of it has to be kept in
// memory for a lane to be picked out of it. An undecided approximation is never rounded to a
// float, so that a value near the float limit traps, if at all, in the extended expression, as
// with Stored.
//
// The record holds an entry for every entry of the phase. Settle reads a group's entries only
// if Take wrote them in this phase or they are 0, and leaves every entry it reads at 0: a phase
// whose loop takes only some groups needs a record that starts at 0, one that takes every group
// below Settle's count may start from any.
template <typename Isa>
class UndecidedLanes {
 public:
  explicit UndecidedLanes(int64_t* record) : record_(record) {}

  // The floats that the approximations of entries e, e + 1, … decide. A lane left undecided, or
  // in `skip`, takes `keep` (a float, or 0) instead; an undecided one is recorded.
  [[gnu::always_inline]] D<Isa> Take(int e, D<Isa> approx, Mask<Isa> quick,
                                     Mask<Isa> skip = Mask<Isa>{}, D<Isa> keep = D<Isa>{}) {
    typename Of<Isa>::Bits bits;
    std::memcpy(&bits, &approx, sizeof bits);
    Mask<Isa> decides;
    if constexpr (Isa::kLanes == 1) {
      decides = Mask<Isa>::Truth(DecidesFloatBits(bits));
    } else {
      decides = DecidesFloatBits(bits);
    }
    const Mask<Isa> decided = decides & quick & ~skip;
    const Mask<Isa> left = ~(decided | skip);
    StoreMask<Isa>(&record_[e], left);
    any_ = any_ | left;
    return RoundDecidedToFloat<Isa>(Select<Isa>(decided, approx, keep));
  }

  // For every entry i < count that Take left undecided, results[i] = value(i): the float of its
  // extended expression, as the phase stores it. Clears the record.
  template <typename Value>
  void Settle(double* results, int count, Value value) {
    if (!Any<Isa>(any_)) return;
    any_ = Mask<Isa>{};
    for (int e = 0; e < count; e += Isa::kLanes) {
      const Mask<Isa> left = LoadMask<Isa>(&record_[e]);
      if (!Any<Isa>(left)) continue;
      StoreMask<Isa>(&record_[e], Mask<Isa>{});
      for (int l = 0; l < Isa::kLanes; ++l) {
        if (left[l]) results[e + l] = value(e + l);
      }
    }
  }

 private:
  int64_t* record_;
  Mask<Isa> any_{};
};

}  // namespace solver::lanes
