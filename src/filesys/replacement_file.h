// A file written anew beside the place it is meant for, to be put there by a FileCommit: the
// bytes go to a temporary file of the program's own, which is removed if the file is given up
// (destroyed before it was put in place) or the run ends on a signal.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "filesys/pending_paths.h"

namespace filesys {

class ReplacementFile {
 public:
  // `name` is the file as messages name it, in its final place; `staged_name` a name in the open
  // folder `folder_fd` (which outlives this) that the program owns and that does not exist yet.
  // Every failure (cannot create, disk full) throws Error naming the file.
  ReplacementFile(std::string name, int folder_fd, std::string staged_name);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  void Write(std::string_view bytes);
  // Makes the temporary file complete on disk (synced) and closes it.
  void Close();
  // The temporary file has been renamed into place, or must stay for the commit to be finished
  // later: neither the destructor nor the signal cleanup removes it.
  void Keep() {
    kept_ = true;
    pending_.reset();
  }

  const std::string& name() const { return name_; }
  const std::string& staged_name() const { return staged_name_; }
  // The new file's inode: what proves, after a crash, that a file is the one this made.
  ino_t inode() const { return inode_; }

 private:
  void Flush();
  [[noreturn]] void Fail(const char* what, int error_number);

  std::string name_;
  int folder_fd_;
  std::string staged_name_;
  ino_t inode_ = 0;
  std::optional<PendingPath> pending_;
  int fd_ = -1;
  bool kept_ = false;
  std::string buffer_;
};

}  // namespace filesys
