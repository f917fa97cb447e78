// Reading regular files.
#include "filesys/file_source.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "console/error.h"
#include "filesys/file_kind.h"
#include "filesys/paths.h"

namespace filesys {
namespace {

class ClosedAtEnd {
 public:
  explicit ClosedAtEnd(int fd) : fd_(fd) {}
  ~ClosedAtEnd() { ::close(fd_); }
  ClosedAtEnd(const ClosedAtEnd&) = delete;
  ClosedAtEnd& operator=(const ClosedAtEnd&) = delete;

 private:
  int fd_;
};

[[noreturn]] void TooLarge(const std::string& path, const FileFormat& format) {
  throw console::Error(path + ": слишком большой файл (больше " + std::to_string(format.max_bytes) +
                       " байт): " + format.what + " столько не занимает");
}

}  // namespace

std::optional<std::string> ReadRegularFile(const std::string& path, const FileFormat& format) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw console::Error(path + ": не удаётся открыть файл: " + std::strerror(errno));
  }
  ClosedAtEnd closed(fd);
  struct stat status {};
  if (::fstat(fd, &status) != 0)
    throw console::Error(path + ": ошибка чтения: " + std::strerror(errno));
  if (!S_ISREG(status.st_mode)) {
    throw console::Error(path + ": не обычный файл (" + FileKindName(status.st_mode) +
                         "): " + format.what + " должен быть обычным файлом");
  }
  if (static_cast<unsigned long long>(status.st_size) > format.max_bytes) TooLarge(path, format);
  return ReadToEnd(fd, path, format);
}

std::string ReadToEnd(int fd, const std::string& path, const FileFormat& format) {
  std::string contents;
  char chunk[16 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // A standard input left non-blocking by whoever started the program.
        pollfd readable{fd, POLLIN, 0};
        ::poll(&readable, 1, -1);
        continue;
      }
      throw console::Error(path + ": ошибка чтения: " + std::strerror(errno));
    }
    // A file that grows while it is read, or a stream without end, is held to the same limit.
    if (contents.size() + static_cast<size_t>(got) > format.max_bytes) TooLarge(path, format);
    contents.append(chunk, static_cast<size_t>(got));
  }
  return contents;
}

FolderFiles::FolderFiles(std::string folder) : folder_(folder == "." ? "" : std::move(folder)) {}

std::optional<std::string> FolderFiles::ReadFile(const std::string& name,
                                                 const FileFormat& format) {
  return ReadRegularFile(JoinPath(folder_, name), format);
}

}  // namespace filesys
