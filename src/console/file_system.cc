// Reading segment files and replacing result files.
#include "console/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "console/error.h"

namespace console {
namespace {

constexpr size_t kBufferSize = 64 * 1024;

// The temporary file being written, for the signal handlers. Only one result file is open at
// a time.
char pending_temporary[4096];
volatile sig_atomic_t pending_temporary_set = 0;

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

ReplacementFile::ReplacementFile(std::string name) : name_(std::move(name)) {
  std::string pattern = name_ + ".XXXXXX";
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) Fail("не удаётся создать файл", errno);
  temporary_name_ = pattern;
  // A result file is an ordinary file of the user's, not a private temporary one.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd_, 0666 & ~mask);
  if (temporary_name_.size() < sizeof pending_temporary) {
    std::memcpy(pending_temporary, temporary_name_.c_str(), temporary_name_.size() + 1);
    pending_temporary_set = 1;
  }
  buffer_.reserve(kBufferSize);
}

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temporary_name_.c_str());
    pending_temporary_set = 0;
  }
}

void ReplacementFile::Write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= kBufferSize) Flush();
}

void ReplacementFile::Flush() {
  size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t put = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      Fail("ошибка записи (диск полон?)", errno);
    }
    done += static_cast<size_t>(put);
  }
  buffer_.clear();
}

void ReplacementFile::Commit() {
  Flush();
  if (::fsync(fd_) != 0) Fail("ошибка записи (диск полон?)", errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    const int error_number = errno;
    ::unlink(temporary_name_.c_str());
    pending_temporary_set = 0;
    throw Error(name_ + ": ошибка записи: " + Describe(error_number));
  }
  if (::rename(temporary_name_.c_str(), name_.c_str()) != 0) {
    const int error_number = errno;
    ::unlink(temporary_name_.c_str());
    pending_temporary_set = 0;
    throw Error(name_ + ": не удаётся заменить файл: " + Describe(error_number));
  }
  pending_temporary_set = 0;
}

void ReplacementFile::Fail(const char* what, int error_number) {
  throw Error(name_ + ": " + what + ": " + Describe(error_number));
}

void RemovePendingTemporaryFile() {
  if (pending_temporary_set) ::unlink(pending_temporary);
}

}  // namespace console
