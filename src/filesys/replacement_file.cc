// Writing a replacement file.
#include "filesys/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/error.h"

namespace filesys {
namespace {

constexpr size_t kBufferSize = 64 * 1024;

}  // namespace

ReplacementFile::ReplacementFile(std::string name, int folder_fd, std::string staged_name)
    : name_(std::move(name)), folder_fd_(folder_fd), staged_name_(std::move(staged_name)) {
  pending_.emplace(staged_name_, PendingPath::Kind::kFile, folder_fd_);
  // A result file is an ordinary file of the user's: the umask decides its permissions.
  fd_ = ::openat(folder_fd_, staged_name_.c_str(),
                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd_ < 0) Fail("не удаётся создать файл", errno);
  struct stat status {};
  if (::fstat(fd_, &status) != 0) Fail("не удаётся создать файл", errno);
  inode_ = status.st_ino;
  buffer_.reserve(kBufferSize);
}

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!kept_) ::unlinkat(folder_fd_, staged_name_.c_str(), 0);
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

void ReplacementFile::Close() {
  if (fd_ < 0) return;
  Flush();
  if (::fsync(fd_) != 0) Fail("ошибка записи (диск полон?)", errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail("ошибка записи", errno);
}

void ReplacementFile::Fail(const char* what, int error_number) {
  throw console::Error(name_ + ": " + what + ": " + std::strerror(error_number));
}

}  // namespace filesys
