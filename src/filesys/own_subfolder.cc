// A program's own subfolder.
#include "filesys/own_subfolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/error.h"
#include "filesys/folder_lock.h"
#include "filesys/paths.h"

namespace filesys {
namespace {

// Unlinks every entry of the open folder and closes it; false if one would not go.
bool EmptyAndClose(int fd) {
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return false;
  }
  bool all = true;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (::unlinkat(::dirfd(dir), entry->d_name, 0) != 0 && errno != ENOENT) all = false;
  }
  ::closedir(dir);
  return all;
}

}  // namespace

void PrepareOwnSubfolder(const std::string& folder, const std::string& name) {
  const std::string shown = JoinPath(folder, name);
  RequireRealFolder(shown);
  const int folder_fd = OpenFolder(folder);
  if (folder_fd < 0) throw console::Error(ShownFolder(folder) + ": " + std::strerror(errno));
  int error_number = 0;
  if (::mkdirat(folder_fd, name.c_str(), 0777) != 0 && errno != EEXIST) error_number = errno;
  const int fd = error_number != 0 ? -1
                                   : ::openat(folder_fd, name.c_str(),
                                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (error_number == 0 && fd < 0) error_number = errno;
  ::close(folder_fd);
  if (error_number == ELOOP || error_number == ENOTDIR) RequireRealFolder(shown);
  if (error_number != 0) throw console::Error(shown + ": " + std::strerror(error_number));
  if (!EmptyAndClose(fd)) throw console::Error(shown + ": не удаётся очистить папку");
}

void RemoveOwnSubfolder(const std::string& folder, const std::string& name) {
  const int folder_fd = OpenFolder(folder);
  if (folder_fd < 0) return;
  const int fd = ::openat(folder_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 && EmptyAndClose(fd)) ::unlinkat(folder_fd, name.c_str(), AT_REMOVEDIR);
  ::close(folder_fd);
}

void RemoveFiles(const std::string& folder, const std::vector<std::string>& names) {
  const int folder_fd = OpenFolder(folder);
  if (folder_fd < 0) return;
  for (const std::string& name : names) ::unlinkat(folder_fd, name.c_str(), 0);
  ::close(folder_fd);
}

}  // namespace filesys
