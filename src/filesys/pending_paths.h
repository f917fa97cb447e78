// What a run has put on disk that must not outlive it if it ends on a signal: new files not yet
// in place, a folder it made for them. The signal cleanup removes them, files first, then the
// folders, the newest first.
#pragma once

#include <fcntl.h>

#include <string>

namespace filesys {

// While it is alive, the path is removed if a fatal signal ends the process. Register a path
// before it can exist (a name that is the program's own) or hold the fatal signals from its
// creation until it is registered, so that no moment leaves it unknown to the cleanup.
class PendingPath {
 public:
  enum class Kind { kFile, kFolder };
  // `path` is relative to the open folder `folder_fd` (which must stay open while this lives),
  // or to the current folder.
  PendingPath(std::string path, Kind kind, int folder_fd = AT_FDCWD);
  ~PendingPath();
  PendingPath(const PendingPath&) = delete;
  PendingPath& operator=(const PendingPath&) = delete;

  const std::string& path() const { return path_; }

 private:
  friend void RemovePendingPaths();
  std::string path_;
  Kind kind_;
  int folder_fd_;
  PendingPath* next_ = nullptr;
  PendingPath* previous_ = nullptr;
};

// Async-signal-safe: unlinks the pending files, then removes the pending folders (if empty).
void RemovePendingPaths();

}  // namespace filesys
