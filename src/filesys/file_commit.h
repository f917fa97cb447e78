// A set of files of one folder replaced together: after a commit the folder holds all the new
// files or, if it failed, all the old ones, whatever happens meanwhile — a failing rename, a
// signal, a crash, a power cut.
//
// The new files are written into the folder's staging folder `.pipesurge-commit`. Apply syncs
// them, writes and syncs a record there naming every file and whether it had a predecessor,
// keeps a second name for each predecessor, renames the new files into place and syncs the
// folder, then removes the staging folder. Fatal signals are held from the record to the end of
// the cleanup. Once the record is on disk, the commit can always be finished: a run that
// finds a staging folder (FinishInterruptedCommit) renames the rest into place, or, if that is
// impossible, puts the predecessors back; without a record it removes the new files, none of
// which had replaced anything.
//
// The staging folder is the program's own: only the process holding the folder's FolderLock may
// commit there or finish a commit there.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "filesys/folder_lock.h"
#include "filesys/pending_paths.h"
#include "filesys/replacement_file.h"

namespace filesys {

inline constexpr char kStagingFolderName[] = ".pipesurge-commit";

class FileCommit {
 public:
  // The folder ("" for the current one) must exist by the first Add.
  explicit FileCommit(std::string folder);
  // Not applied: the new files and the staging folder are removed, no file is changed.
  ~FileCommit();
  FileCommit(const FileCommit&) = delete;
  FileCommit& operator=(const FileCommit&) = delete;

  // A new file under `name` (no folder part) in the folder. The reference lives as long as the
  // commit.
  ReplacementFile& Add(const std::string& name);

  // Puts every added file in place of its predecessor, or none: a failure throws Error naming
  // the file, and then the folder is as it was.
  void Apply();

 private:
  std::string folder_;  // "." for the current one
  std::string staging_;
  std::string shown_folder_;  // as messages name it
  std::unique_ptr<PendingPath> staging_pending_;
  std::vector<std::unique_ptr<ReplacementFile>> files_;
  std::vector<std::string> names_;
  bool applied_ = false;
};

// Finishes (or, if it cannot be finished, undoes) a commit that a crash left half done in the
// folder, and removes what is left of it. Returns the line that says what was done, naming the
// folder, or nothing when there was nothing to do. Throws Error when the folder's state cannot
// be put right. Call it holding the folder's FolderLock, before reading anything there.
std::optional<std::string> FinishInterruptedCommit(const std::string& folder);

// Takes the folder for this process's writing and finishes what a crashed run left there,
// saying so in one line on standard error after "program: ".
FolderLock ClaimFolder(const std::string& folder, const char* program);

// For a folder that is only read (shared by runs that do not take it): if a commit was left half
// done there, takes the folder as ClaimFolder does, puts it right and lets it go again.
void SettleFolderForReading(const std::string& folder, const char* program);

}  // namespace filesys
