// Arithmetic traps turned into the program's error message.
#include "console/fault_trap.h"

#include <fenv.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "console/file_system.h"
#include "console/terminal.h"

namespace console {
namespace {

const char* volatile current_activity = nullptr;

void WriteText(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t put = ::write(STDERR_FILENO, text, left);
    if (put <= 0) return;
    text += put;
    left -= static_cast<size_t>(put);
  }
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
  RestoreTerminalFromSignal();
  RemovePendingTemporaryFile();
  WriteText("pipesurge: арифметическая ошибка: ");
  WriteText(Describe(info != nullptr ? info->si_code : 0));
  if (const char* activity = current_activity) {
    WriteText(" (");
    WriteText(activity);
    WriteText(")");
  }
  WriteText("\n");
  ::_exit(1);
}

}  // namespace

void EnableArithmeticTraps() {
  struct sigaction action {};
  action.sa_sigaction = OnArithmeticFault;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGFPE, &action, nullptr);
  feclearexcept(FE_ALL_EXCEPT);
  feenableexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID);
}

void SetActivity(const char* activity) { current_activity = activity; }

}  // namespace console
