// The folder lock.
#include "filesys/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "console/error.h"

namespace filesys {

std::string ShownFolder(const std::string& folder) {
  if (!folder.empty() && folder != ".") return folder;
  char path[PATH_MAX];
  return ::getcwd(path, sizeof path) != nullptr ? std::string(path) : std::string(".");
}

FolderLock::FolderLock(const std::string& folder) {
  const std::string path = folder.empty() ? "." : folder;
  fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    throw console::Error(ShownFolder(folder) +
                         ": не удаётся открыть папку: " + std::strerror(errno));
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
  const int error_number = errno;
  ::close(fd_);
  fd_ = -1;
  if (error_number == EWOULDBLOCK) {
    throw console::Error(
        ShownFolder(folder) +
        ": в эту папку уже пишет другой запуск; дождитесь его конца или выберите другую "
        "папку");
  }
  throw console::Error(ShownFolder(folder) +
                       ": не удаётся занять папку: " + std::strerror(error_number));
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace filesys
