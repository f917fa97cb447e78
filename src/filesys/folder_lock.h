// One writer per folder: a run holds its folder's lock from before it reads anything there until
// it ends, so that two runs never mix their files. The lock is an flock on the folder itself, so
// it leaves nothing in the folder and goes with the process however it ends.
#pragma once

#include <string>

namespace filesys {

class FolderLock {
 public:
  // Takes the lock of the folder ("" for the current one) or throws Error naming the folder:
  // another process holds it, or the folder cannot be opened.
  explicit FolderLock(const std::string& folder);
  ~FolderLock();
  FolderLock(FolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FolderLock& operator=(FolderLock&&) = delete;
  FolderLock(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

// How messages name a folder: as given, the current one by its full path.
std::string ShownFolder(const std::string& folder);

}  // namespace filesys
