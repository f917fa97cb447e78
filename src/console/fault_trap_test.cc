#include "console/fault_trap.h"

#include <gtest/gtest.h>

#include <cmath>

namespace console {
namespace {

// Computed at run time from a volatile so the compiler cannot fold the faulting operation.
volatile long double zero = 0;
volatile long double huge = 1e4000L;
volatile float big = 3e38f;

struct FaultCase {
  const char* name;
  void (*fault)();
  const char* message;
};

TEST(FaultTrapDeathTest, ArithmeticFaultsEndTheRunWithTheirMessage) {
  const FaultCase cases[] = {
      {"division by zero",
       [] {
         volatile long double r = 1 / zero;
         (void)r;
       },
       "арифметическая ошибка: деление на ноль \\(расчёт\\)"},
      {"overflow of an extended product",
       [] {
         volatile long double r = huge * huge;
         (void)r;
       },
       "переполнение"},
      {"overflow when stored as a float",
       [] {
         volatile float r = static_cast<float>(static_cast<long double>(big) * 10);
         (void)r;
       },
       "переполнение"},
      {"fourth root of a negative number",
       [] {
         volatile long double r = std::sqrt(std::sqrt(zero - 1));
         (void)r;
       },
       "недопустимая операция"},
  };
  for (const FaultCase& c : cases) {
    EXPECT_EXIT(
        {
          EnableArithmeticTraps();
          SetActivity("расчёт");
          c.fault();
        },
        testing::ExitedWithCode(1), c.message)
        << c.name;
  }
}

TEST(FaultTrapDeathTest, AFaultDuringTheRunNamesTheModelTime) {
  struct TimeCase {
    float model_time;
    bool new_phase_after;  // a new phase forgets the time of the last one
    const char* message;
  };
  const TimeCase cases[] = {
      {3.14159f, false, "переполнение \\(расчёт, модельное время 3.1416 с\\)"},
      {0, false, "переполнение \\(расчёт, модельное время 0.0000 с\\)"},
      {10.100038f, true, "переполнение \\(запись\\)\n"},
  };
  for (const TimeCase& c : cases) {
    EXPECT_EXIT(
        {
          EnableArithmeticTraps();
          SetActivity("расчёт");
          NoteModelTime(c.model_time);
          if (c.new_phase_after) SetActivity("запись");
          volatile long double r = huge * huge;
          (void)r;
        },
        testing::ExitedWithCode(1), c.message)
        << c.model_time;
  }
}

TEST(FaultTrapTest, UnderflowAndInexactResultsAreNoFaults) {
  EXPECT_EXIT(
      {
        EnableArithmeticTraps();
        volatile float tiny = 1e-30f;
        volatile float r = tiny * tiny;  // underflows to zero
        volatile long double third = 1.0L / 3;
        std::exit(r == 0 && third > 0 ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace console
