/*
 * Finds which instruction sets this processor can run and picks one: a name in PIPESURGE_LANES
 * wins, otherwise the widest runnable set. RunnableLanes filters the ordered list through Runs,
 * and ChosenLanes matches the variable's text against LanesName. No choice is stored here, so each
 * call of ChosenLanes reads the environment again.
 */
#include "solver/lanes_choice.h"

#include <cstdlib>
#include <string>

#include "console/error.h"

namespace solver {
namespace {

// Keep this ordered from narrowest to widest: ChosenLanes takes the last runnable entry as the
// widest.
constexpr Lanes kEveryChoice[] = {Lanes::kScalar, Lanes::kAvx2, Lanes::kAvx512};
constexpr const char* kVariable = "PIPESURGE_LANES";

}  // namespace

const char* LanesName(Lanes lanes) {
  switch (lanes) {
    case Lanes::kScalar:
      return "scalar";
    case Lanes::kAvx2:
      return "avx2";
    case Lanes::kAvx512:
      return "avx512";
  }
  return "";
}

bool Runs(Lanes lanes) {
  switch (lanes) {
    case Lanes::kScalar:
      return true;
    case Lanes::kAvx2:
      return __builtin_cpu_supports("avx2");
    case Lanes::kAvx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
             __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
  }
  return false;
}

std::vector<Lanes> RunnableLanes() {
  std::vector<Lanes> runnable;
  for (const Lanes lanes : kEveryChoice) {
    if (Runs(lanes)) runnable.push_back(lanes);
  }
  return runnable;
}

Lanes ChosenLanes() {
  const char* const forced = std::getenv(kVariable);
  // An empty variable counts as unset. back() has an element because kScalar runs everywhere.
  if (forced == nullptr || *forced == '\0') return RunnableLanes().back();
  for (const Lanes lanes : kEveryChoice) {
    if (std::string(forced) != LanesName(lanes)) continue;
    if (!Runs(lanes)) {
      throw console::Error(std::string(kVariable) + "=" + forced +
                           ": этот процессор не выполняет таких команд");
    }
    return lanes;
  }
  throw console::Error(std::string(kVariable) + "=" + forced +
                       ": ожидается scalar, avx2 или avx512");
}

}  // namespace solver
