// One writer per folder: a run holds its folder's lock from before it reads anything there until
// it ends, so that two runs never mix their files. The lock is an flock on the folder itself, so
// it leaves nothing in the folder and goes with the process however it ends. The folder is opened
// once, for the lock, and what the process does there works relative to that descriptor.
#pragma once

#include <string>

namespace filesys {

// What a folder that is a symbolic link gets: a folder the user named is followed as a path is;
// one found inside another folder (a sweep's scenario) is not.
enum class FolderLink { kFollow, kRefuse };

class FolderLock {
 public:
  // Takes the lock of the folder ("" for the current one) or throws Error naming the folder:
  // another process holds it, the folder cannot be opened, or (kRefuse) it is a link.
  explicit FolderLock(const std::string& folder, FolderLink link = FolderLink::kFollow);
  ~FolderLock();
  FolderLock(FolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FolderLock& operator=(FolderLock&&) = delete;
  FolderLock(const FolderLock&) = delete;

  // The open folder, valid while the lock lives.
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// A new descriptor of the folder ("" for the current one): the one this process locked under that
// name, if it holds its lock, so that its work goes into the folder that was locked, not
// wherever the name leads by then; else the folder opened by name. -1 with errno on failure.
int OpenFolder(const std::string& folder);

// Throws Error naming the path when something stands there that is not a real folder: a link
// (even to a folder), a file, a FIFO. Nothing there is fine: the folder is yet to be made. For a
// folder found inside another one, which the program never follows out of it.
void RequireRealFolder(const std::string& path);

// How messages name a folder: as given, the current one by its full path.
std::string ShownFolder(const std::string& folder);

}  // namespace filesys
