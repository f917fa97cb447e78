// The folder a batch run writes into: made if it is missing and taken for this run alone (its
// FolderLock, and what a crashed run left there put right) before anything is read or computed.
// Folders made here are removed again if the run ends without its files in them, on a signal
// too, so that a failed run leaves no empty folder.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "filesys/folder_lock.h"
#include "filesys/pending_paths.h"

namespace batch {

class OutputFolder {
 public:
  // Throws console::Error naming the folder when it cannot be made or another run writes there.
  explicit OutputFolder(const std::string& folder);
  // Removes the folders it made that are still empty.
  ~OutputFolder();
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

 private:
  void RemoveMade();

  std::vector<std::unique_ptr<filesys::PendingPath>> made_;  // parents first
  std::optional<filesys::FolderLock> lock_;
};

}  // namespace batch
