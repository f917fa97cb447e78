// Reading segment files.
#include "console/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/error.h"

namespace console {
namespace {

std::string Describe(int error_number) { return std::strerror(error_number); }

}  // namespace

std::optional<std::string> DiskFiles::ReadFile(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw Error(name + ": не удаётся открыть файл: " + Describe(errno));
  }
  std::string contents;
  char chunk[16 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error_number = errno;
      ::close(fd);
      throw Error(name + ": ошибка чтения: " + Describe(error_number));
    }
    contents.append(chunk, static_cast<size_t>(got));
  }
  ::close(fd);
  return contents;
}

}  // namespace console
