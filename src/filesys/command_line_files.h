// Files the user names on the command line, as opposed to those a program finds in a folder: the
// user may mean a stream (standard input or output, a pipe, a FIFO, a terminal or /dev/null), so
// such a name is read or written as the thing it names. "-" is standard input or output.
// The files found in folders (segment files, a run's files, a folder's results) keep their own
// rules: only regular files are read, and a link in a result's place is replaced, not followed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "filesys/file_source.h"
#include "filesys/folder_lock.h"

namespace filesys {

// The whole of the named input: a regular file as ReadRegularFile reads it, or a pipe, a FIFO or
// a character device read to its end (a FIFO waits for its writer, as the user asked for it)
// within format.max_bytes, so that an endless device ends at once with the "too large" error.
// Nothing if the name does not exist; a folder, a block device and every failure throw Error
// naming the path.
std::optional<std::string> ReadNamedInput(const std::string& path, const FileFormat& format);

// Whether the named input can be read only once (standard input, a pipe, a FIFO, a device), so
// that it cannot be handed on to another program to read again.
bool IsStream(const std::string& path);

// An output named on the command line. A FIFO, a character device or a pipe (what /dev/stdout may
// be) is written as a stream: opened for writing, never created, renamed over or removed.
// Anything else is replaced all or nothing, as a FileCommit replaces a folder's files, in its
// folder, whose lock is held from construction on: a regular file or a new name in its own
// folder; a symbolic link is followed to its final target, which is replaced in its own folder,
// and the link stays a link. A dangling link's target is written if the target's folder exists.
// A block device is refused: nothing is written to a disk behind its file system's back.
class NamedOutput {
 public:
  // Resolves the name, and claims the folder (ClaimFolder) or opens the stream, before the
  // caller reads or computes what it will write. Throws Error naming the path.
  NamedOutput(const std::string& path, const char* program);
  ~NamedOutput();
  NamedOutput(const NamedOutput&) = delete;
  NamedOutput& operator=(const NamedOutput&) = delete;

  // The whole output, once. A failure throws Error naming the path; a file then keeps its old
  // contents.
  void Write(std::string_view bytes);

  // The bytes go where standard output goes: the caller must add nothing of its own there.
  bool is_standard_output() const { return standard_output_; }

 private:
  std::string shown_;  // the path as messages name it
  int fd_ = -1;        // the stream; -1 for a file
  bool owned_fd_ = false;
  bool standard_output_ = false;
  std::string folder_;  // for a file: its final folder and name
  std::string name_;
  std::optional<FolderLock> lock_;
};

}  // namespace filesys
