// Whole-buffer writes with the run's error for a closed output.
#include "console/fd_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "console/error.h"  // kRunStoppedSuffix

namespace console {

namespace {

// Writes every byte unless the descriptor fails; then 0 or the failure's errno.
int WriteEvery(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written >= 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

}  // namespace

void WriteAll(int fd, std::string_view bytes) {
  if (const int failure = WriteEvery(fd, bytes); failure != 0) {
    if (failure == EPIPE) throw Error(std::string("стандартный вывод закрыт") + kRunStoppedSuffix);
    throw Error(std::string("ошибка записи в стандартный вывод: ") + std::strerror(failure) +
                kRunStoppedSuffix);
  }
}

void PrintInformation(std::string_view text, const char* what) {
  if (const int failure = WriteEvery(STDOUT_FILENO, text); failure != 0) {
    throw Error(std::string("не удаётся вывести ") + what +
                " в стандартный вывод: " + std::strerror(failure));
  }
}

void PrintVersion(const char* program) {
  PrintInformation(std::string(program) + " " + PIPESURGE_VERSION + "\n", "версию");
}

}  // namespace console
