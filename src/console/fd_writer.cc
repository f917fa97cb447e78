// Whole-buffer writes with the run's error for a closed output.
#include "console/fd_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "console/error.h"

namespace console {

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written >= 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EPIPE) throw Error("стандартный вывод закрыт, расчёт прерван");
    throw Error(std::string("ошибка записи в стандартный вывод: ") + std::strerror(errno) +
                ", расчёт прерван");
  }
}

void PrintInformation(std::string_view text, const char* what) {
  while (!text.empty()) {
    const ssize_t written = write(STDOUT_FILENO, text.data(), text.size());
    if (written >= 0) {
      text.remove_prefix(static_cast<size_t>(written));
      continue;
    }
    if (errno == EINTR) continue;
    throw Error(std::string("не удаётся вывести ") + what +
                " в стандартный вывод: " + std::strerror(errno));
  }
}

}  // namespace console
