// Arithmetic traps turned into the program's error message.
#include "console/fault_trap.h"

#include <fenv.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "console/fatal_signals.h"

namespace console {
namespace {

const char* volatile current_activity = nullptr;
const char* volatile message_start = "pipesurge: ";
volatile float noted_model_time = 0;
volatile sig_atomic_t model_time_noted = 0;

void WriteText(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t put = ::write(STDERR_FILENO, text, left);
    if (put <= 0) return;
    text += put;
    left -= static_cast<size_t>(put);
  }
}

// "12.3456" from a float with integer arithmetic only: the handler must not compute in the
// floating-point unit whose fault it reports.
void WriteModelTime(float time) {
  uint32_t bits;
  std::memcpy(&bits, &time, sizeof bits);
  const int biased_exponent = static_cast<int>((bits >> 23) & 0xFF);
  if (biased_exponent == 0xFF) {
    WriteText("?");
    return;
  }
  uint32_t mantissa = bits & 0x7FFFFF;
  if (biased_exponent != 0) mantissa |= 0x800000;
  // |time| = mantissa · 2^shift; ten-thousandths, rounded half up.
  const int shift = (biased_exponent == 0 ? 1 : biased_exponent) - 150;
  unsigned __int128 units = static_cast<unsigned __int128>(mantissa) * 10000;
  if (shift >= 0) {
    if (shift > 60) {
      WriteText("?");
      return;
    }
    units <<= shift;
  } else if (shift < -100) {
    units = 0;
  } else {
    units = (units + (static_cast<unsigned __int128>(1) << (-shift - 1))) >> -shift;
  }
  char text[48];
  char* p = text + sizeof text;
  *--p = '\0';
  // Four decimals, the point, then at least one digit of the whole seconds.
  for (int digit = 0; digit < 5 || units != 0; ++digit) {
    if (digit == 4) *--p = '.';
    *--p = static_cast<char>('0' + static_cast<int>(units % 10));
    units /= 10;
  }
  if (bits >> 31) *--p = '-';
  WriteText(p);
}

const char* Describe(int code) {
  switch (code) {
    case FPE_FLTDIV:
    case FPE_INTDIV:
      return "деление на ноль";
    case FPE_FLTOVF:
    case FPE_INTOVF:
      return "переполнение";
    case FPE_FLTINV:
      return "недопустимая операция (например, корень из отрицательного числа)";
    default:
      return "ошибка вычислений";
  }
}

void OnArithmeticFault(int, siginfo_t* info, void*) {
  RunFatalSignalCleanups();  // the terminal given back, no half-written file left
  WriteText(message_start);
  WriteText("арифметическая ошибка: ");
  WriteText(Describe(info != nullptr ? info->si_code : 0));
  const char* activity = current_activity;
  if (activity != nullptr || model_time_noted) {
    WriteText(" (");
    if (activity != nullptr) WriteText(activity);
    if (model_time_noted) {
      WriteText(activity != nullptr ? ", модельное время " : "модельное время ");
      WriteModelTime(noted_model_time);
      WriteText(" с");
    }
    WriteText(")");
  }
  WriteText("\n");
  ::_exit(1);
}

}  // namespace

void EnableArithmeticTraps(const char* start) {
  message_start = start;
  struct sigaction action {};
  action.sa_sigaction = OnArithmeticFault;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGFPE, &action, nullptr);
  feclearexcept(FE_ALL_EXCEPT);
  feenableexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID);
}

void SetActivity(const char* activity) {
  current_activity = activity;
  model_time_noted = 0;
}

void NoteModelTime(float model_time) {
  noted_model_time = model_time;
  model_time_noted = 1;
}

}  // namespace console
