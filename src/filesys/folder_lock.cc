// The folder lock.
#include "filesys/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "console/error.h"
#include "filesys/file_kind.h"
#include "filesys/paths.h"

namespace filesys {
namespace {

constexpr console::CoreText kFolderHeld = console::CoreMessage(
    "%s: another run is writing into this folder; wait for it to end or choose another folder",
    "%s: в эту папку уже пишет другой запуск; дождитесь его конца или выберите другую папку");

std::string NormalFolder(const std::string& folder) {
  if (folder.empty()) return ".";
  std::string normal = folder;
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

// The folders this process holds, by the name they were taken under and their descriptor.
std::vector<std::pair<std::string, int>>& Held() {
  static std::vector<std::pair<std::string, int>> held;
  return held;
}

}  // namespace

std::string ShownFolder(const std::string& folder) {
  if (!folder.empty() && folder != ".") return folder;
  char path[PATH_MAX];
  return ::getcwd(path, sizeof path) != nullptr ? std::string(path) : std::string(".");
}

void RequireRealFolder(const std::string& path) {
  struct stat status {};
  if (::lstat(NormalFolder(path).c_str(), &status) != 0 || S_ISDIR(status.st_mode)) return;
  const std::string what = S_ISLNK(status.st_mode)
                               ? std::string("символическая ссылка, а не папка")
                               : std::string("не папка (") + FileKindName(status.st_mode) + ")";
  throw console::Error(ShownFolder(path) + ": " + what +
                       "; программа по ней не идёт и её не трогает");
}

FolderLock::FolderLock(const std::string& folder, FolderLink link) {
  const std::string path = NormalFolder(folder);
  const int no_follow = link == FolderLink::kRefuse ? O_NOFOLLOW : 0;
  fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | no_follow);
  if (fd_ < 0) {
    const int error_number = errno;
    if (no_follow != 0) RequireRealFolder(folder);
    throw console::Error(
        console::CoreFormat(kFolderNotOpened, ShownFolder(folder), std::strerror(error_number)));
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    Held().emplace_back(path, fd_);
    return;
  }
  const int error_number = errno;
  ::close(fd_);
  fd_ = -1;
  if (error_number == EWOULDBLOCK) {
    throw console::Error(console::CoreFormat(kFolderHeld, ShownFolder(folder)));
  }
  throw console::Error(ShownFolder(folder) +
                       ": не удаётся занять папку: " + std::strerror(error_number));
}

FolderLock::~FolderLock() {
  if (fd_ < 0) return;
  std::erase_if(Held(), [this](const auto& held) { return held.second == fd_; });
  ::close(fd_);
}

int OpenFolder(const std::string& folder) {
  const std::string path = NormalFolder(folder);
  for (const auto& [name, fd] : Held()) {
    if (name == path) return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  }
  return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace filesys
