// Files named on the command line.
#include "filesys/command_line_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "console/error.h"
#include "filesys/file_commit.h"
#include "filesys/file_kind.h"

namespace filesys {
namespace {

constexpr char kStandard[] = "-";
constexpr int kMostLinks = 40;  // in a row, as the kernel follows them

bool IsStreamMode(mode_t mode) { return S_ISFIFO(mode) || S_ISCHR(mode) || S_ISSOCK(mode); }

// Whether `status` is the very file that descriptor fd has open.
bool SameFile(const struct stat& status, int fd) {
  struct stat open {};
  return ::fstat(fd, &open) == 0 && open.st_dev == status.st_dev && open.st_ino == status.st_ino;
}

[[noreturn]] void CannotOpen(const std::string& path, int error_number) {
  throw console::Error(path + ": не удаётся открыть файл: " + std::strerror(error_number));
}

// The file a chain of symbolic links ends at, each relative target taken from its link's folder;
// the path itself when it is no link. The end need not exist.
std::string FinalTarget(const std::string& path) {
  std::string target = path;
  for (int hops = 0;; ++hops) {
    struct stat status {};
    if (::lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return target;
    if (hops == kMostLinks) CannotOpen(path, ELOOP);
    char text[PATH_MAX];
    const ssize_t length = ::readlink(target.c_str(), text, sizeof text - 1);
    if (length < 0) CannotOpen(path, errno);
    const std::filesystem::path next(std::string(text, static_cast<size_t>(length)));
    target = next.is_absolute() ? next.string()
                                : (std::filesystem::path(target).parent_path() / next).string();
  }
}

// Writes every byte to a stream: a reader that goes away is an error of the write, never a signal
// that ends the program silently.
void WriteStream(int fd, std::string_view bytes, const std::string& shown) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  ::sigaction(SIGPIPE, &ignore, &previous);
  int failure = 0;
  while (!bytes.empty() && failure == 0) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put >= 0) {
      bytes.remove_prefix(static_cast<size_t>(put));
    } else if (errno != EINTR) {
      failure = errno;
    }
  }
  ::sigaction(SIGPIPE, &previous, nullptr);
  if (failure != 0) throw console::Error(shown + ": ошибка записи: " + std::strerror(failure));
}

}  // namespace

bool IsStream(const std::string& path) {
  struct stat status {};
  return path == kStandard || (::stat(path.c_str(), &status) == 0 && IsStreamMode(status.st_mode));
}

std::optional<std::string> ReadNamedInput(const std::string& path, const FileFormat& format) {
  if (path == kStandard) return ReadToEnd(STDIN_FILENO, path, format);
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return std::nullopt;
    CannotOpen(path, errno);
  }
  if (S_ISREG(status.st_mode)) return ReadRegularFile(path, format);
  // /dev/stdin when standard input is a socket cannot be opened again, only read.
  if (IsStreamMode(status.st_mode) && SameFile(status, STDIN_FILENO)) {
    return ReadToEnd(STDIN_FILENO, path, format);
  }
  int fd = -1;
  if (IsStreamMode(status.st_mode)) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) CannotOpen(path, errno);
    // It may have been replaced since it was looked at.
    if (::fstat(fd, &status) != 0 || !IsStreamMode(status.st_mode)) {
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0) {
    throw console::Error(path + ": не файл и не канал (" + FileKindName(status.st_mode) + "): " +
                         format.what + " читается из файла, канала или символьного устройства");
  }
  try {
    std::string contents = ReadToEnd(fd, path, format);
    ::close(fd);
    return contents;
  } catch (...) {
    ::close(fd);
    throw;
  }
}

NamedOutput::NamedOutput(const std::string& path, const char* program) : shown_(path) {
  if (path == kStandard) {
    shown_ = "стандартный вывод";
    fd_ = STDOUT_FILENO;
    standard_output_ = true;
    return;
  }
  struct stat status {};
  const bool exists = ::stat(path.c_str(), &status) == 0;
  if (!exists && errno != ENOENT) CannotOpen(path, errno);
  if (exists && S_ISBLK(status.st_mode)) {
    throw console::Error(path +
                         ": блочное устройство: на диск в обход его файловой системы программа "
                         "не пишет");
  }
  if (exists && IsStreamMode(status.st_mode)) {
    standard_output_ = SameFile(status, STDOUT_FILENO);
    // /dev/stdout when standard output is a socket cannot be opened again, only written.
    if (standard_output_) {
      fd_ = STDOUT_FILENO;
      return;
    }
    // Never O_CREAT: a stream that has gone in the meantime is not made a file.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) CannotOpen(path, errno);
    owned_fd_ = true;
    if (::fstat(fd_, &status) == 0 && IsStreamMode(status.st_mode)) return;
    // Replaced by a file since it was looked at: replaced as a file is.
    ::close(fd_);
    fd_ = -1;
    owned_fd_ = false;
  }
  const std::filesystem::path target(FinalTarget(path));
  folder_ = target.parent_path().string();
  name_ = target.filename().string();
  if (target != std::filesystem::path(path)) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder_.empty() ? "." : folder_, error)) {
      throw console::Error(path + ": ссылка ведёт в папку, которой нет: " + folder_);
    }
  }
  lock_.emplace(ClaimFolder(folder_, program));
}

NamedOutput::~NamedOutput() {
  if (owned_fd_) ::close(fd_);
}

void NamedOutput::Write(std::string_view bytes) {
  if (fd_ >= 0) {
    WriteStream(fd_, bytes, shown_);
    return;
  }
  FileCommit commit(folder_);
  commit.Add(name_).Write(bytes);
  commit.Apply();
}

}  // namespace filesys
