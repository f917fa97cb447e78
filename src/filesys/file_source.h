// Reading input files: only regular files, each within a size that fits what it holds, so that
// a FIFO or a device put in a file's place is refused at once instead of blocking the run or
// filling the memory. One file is open at a time and closed at once. The files the user names on
// the command line may be streams as well: command_line_files.h.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace filesys {

// What a file is to the program that reads it.
struct FileFormat {
  const char* what;  // for messages, in the nominative: "файл отрезка"
  size_t max_bytes;  // generous for the format, yet bounded
};

// The whole contents of the regular file at path; nothing if it does not exist. Opened without
// blocking; anything but a regular file (a FIFO, a folder, a device such as /dev/zero), a file
// above format.max_bytes, and every failure to read throw Error naming the path.
std::optional<std::string> ReadRegularFile(const std::string& path, const FileFormat& format);

// The rest of the open file fd, named path in messages, held to format.max_bytes however long
// it goes on: more throws the "too large" Error, as does every failure to read.
std::string ReadToEnd(int fd, const std::string& path, const FileFormat& format);

// Where the loader's files come from; tests hand in files held in memory.
class FileSource {
 public:
  virtual ~FileSource() = default;
  // The whole contents of the named file; nothing if it does not exist. Any other failure
  // throws Error.
  virtual std::optional<std::string> ReadFile(const std::string& name,
                                              const FileFormat& format) = 0;
  // The folder the names are looked up in, for messages; "" is the current folder.
  virtual std::string folder() const { return {}; }
};

// The files of one folder on disk, by name. Messages about a file name it with its folder.
class FolderFiles final : public FileSource {
 public:
  // "" or "." is the current folder.
  explicit FolderFiles(std::string folder = {});
  std::optional<std::string> ReadFile(const std::string& name, const FileFormat& format) override;
  std::string folder() const override { return folder_; }

 private:
  std::string folder_;
};

}  // namespace filesys
