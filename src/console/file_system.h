// Files of the current directory: segment files are read whole (one file open at a time, closed
// at once). Result files are written by a FileCommit (console/file_commit.h).
#pragma once

#include <optional>
#include <string>

namespace console {

// Where segment files come from; tests hand in files held in memory.
class FileSource {
 public:
  virtual ~FileSource() = default;
  // The whole contents; nothing if the file does not exist. Any other failure throws Error.
  virtual std::optional<std::string> ReadFile(const std::string& name) = 0;
};

class DiskFiles final : public FileSource {
 public:
  std::optional<std::string> ReadFile(const std::string& name) override;
};

}  // namespace console
