// Replacing result files.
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

// The temporary files not yet committed, for the signal handlers: the result files are
// finished one after the other and replace the old ones together (a study writes five).
constexpr int kPendingSlots = 8;
char pending_temporary[kPendingSlots][4096];
volatile sig_atomic_t pending_temporary_set[kPendingSlots] = {};

int RememberPending(const std::string& name) {
  if (name.size() >= sizeof pending_temporary[0]) return -1;
  for (int slot = 0; slot < kPendingSlots; ++slot) {
    if (pending_temporary_set[slot]) continue;
    std::memcpy(pending_temporary[slot], name.c_str(), name.size() + 1);
    pending_temporary_set[slot] = 1;
    return slot;
  }
  return -1;
}

void ForgetPending(int slot) {
  if (slot >= 0) pending_temporary_set[slot] = 0;
}

std::string Describe(int error_number) { return std::strerror(error_number); }

}  // namespace

ReplacementFile::ReplacementFile(std::string name) : name_(std::move(name)) {
  std::string pattern = name_ + ".XXXXXX";
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) Fail("не удаётся создать файл", errno);
  temporary_name_ = pattern;
  // A result file is an ordinary file of the user's, not a private temporary one.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd_, 0666 & ~mask);
  pending_slot_ = RememberPending(temporary_name_);
  buffer_.reserve(kBufferSize);
}

ReplacementFile::~ReplacementFile() {
  if (!committed_) Discard();
}

void ReplacementFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_name_.empty()) ::unlink(temporary_name_.c_str());
  ForgetPending(pending_slot_);
  pending_slot_ = -1;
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

void ReplacementFile::Commit() {
  Close();
  if (::rename(temporary_name_.c_str(), name_.c_str()) != 0) {
    Fail("не удаётся заменить файл", errno);
  }
  committed_ = true;
  ForgetPending(pending_slot_);
  pending_slot_ = -1;
  // The rename itself reaches the disk with the folder.
  const size_t slash = name_.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : name_.substr(0, slash + 1);
  const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
}

void ReplacementFile::Fail(const char* what, int error_number) {
  throw Error(name_ + ": " + what + ": " + Describe(error_number));
}

void CommitTogether(ReplacementFile& first, ReplacementFile& second) {
  first.Close();
  second.Close();
  // A second name for the first file's predecessor, beside the temporary file.
  const std::string keep = first.temporary_name() + ".old";
  bool kept = ::link(first.name().c_str(), keep.c_str()) == 0;
  if (!kept && errno != ENOENT) {
    throw Error(first.name() + ": не удаётся сохранить прежний файл: " + Describe(errno));
  }
  first.Commit();
  try {
    second.Commit();
  } catch (const Error&) {
    if (kept) {
      ::rename(keep.c_str(), first.name().c_str());
    } else {
      ::unlink(first.name().c_str());
    }
    throw;
  }
  if (kept) ::unlink(keep.c_str());
}

void RemovePendingTemporaryFiles() {
  for (int slot = 0; slot < kPendingSlots; ++slot) {
    if (pending_temporary_set[slot]) ::unlink(pending_temporary[slot]);
  }
}

}  // namespace console
