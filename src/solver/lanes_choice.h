// Which instruction set the friction losses run on: chosen once per run, from what this
// processor can do, or forced by the environment variable PIPESURGE_LANES (scalar, avx2 or
// avx512) to compare them. Every choice gives the same floats, bit for bit.
#pragma once

#include <vector>

namespace solver {

enum class Lanes {
  kScalar,  // one lane, any x86-64 processor
  kAvx2,    // four lanes in 256-bit registers
  kAvx512,  // eight lanes in one 512-bit register
};

// How many segments, pieces or fittings its kernel computes at a time.
constexpr int LaneCount(Lanes lanes) {
  switch (lanes) {
    case Lanes::kScalar:
      return 1;
    case Lanes::kAvx2:
      return 4;
    case Lanes::kAvx512:
      return 8;
  }
  return 1;
}

// The name PIPESURGE_LANES takes for it.
const char* LanesName(Lanes lanes);

// Whether this processor (and its operating system) can run them.
bool Runs(Lanes lanes);

// Every choice this processor can run, the scalar one first.
std::vector<Lanes> RunnableLanes();

// PIPESURGE_LANES if it is set, else the widest this processor runs. An unknown name, or one
// the processor cannot run, is refused with console::Error.
Lanes ChosenLanes();

}  // namespace solver
