// A set of files of one folder replaced together: after a commit the folder holds all the new
// files or, if it failed, all the old ones, whatever happens meanwhile — a failing rename, a
// signal, a crash, a power cut.
//
// The new files are written into the folder's staging folder `.pipesurge-commit`, each under its
// name and the commit's random identifier. Apply syncs them, writes and syncs a record there
// naming every file with the inode of its new file and of its predecessor, keeps a second name
// for each predecessor, renames the new files into place and syncs the folder, then removes the
// staging folder. Fatal signals are held from the record to the end of the cleanup. Once the
// record is on disk, the commit can always be finished: a run that finds a staging folder
// (FinishInterruptedCommit) renames the rest into place, or, if that is impossible, puts the
// predecessors back; without a record it removes the new files, none of which had replaced
// anything. A commit of one file needs no record: its one rename is all or nothing.
//
// The staging folder is the program's own: only the process holding the folder's FolderLock may
// commit there or finish a commit there. Every step works relative to the folder opened once,
// never through a link inside it, and recovery renames or removes a file only where the record
// and the staged files prove that the commit made it: what a folder received from someone else
// holds cannot make it touch anything else.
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
  // commit. A commit of several files replaces only the programs' own result files
  // (IsCommittedName), the only names a record may hold.
  ReplacementFile& Add(const std::string& name);

  // Puts every added file in place of its predecessor, or none: a failure throws Error naming
  // the file, and then the folder is as it was.
  void Apply();

 private:
  void ApplyOne();
  void ApplyWithRecord();
  void RemoveStagingFolder(bool record_last);

  std::string folder_;  // as given, for messages
  int folder_fd_ = -1;
  int staging_fd_ = -1;
  std::string id_;
  std::unique_ptr<PendingPath> staging_pending_;
  std::vector<std::unique_ptr<ReplacementFile>> files_;
  std::vector<std::string> names_;
  bool applied_ = false;
};

// The files the programs replace together, which alone a commit's record may name.
bool IsCommittedName(const std::string& name);

// Finishes (or, if it cannot be finished, undoes) a commit that a crash left half done in the
// folder, and removes what is left of it. Returns the line that says what was done, naming the
// folder, or nothing when there was nothing to do. Throws Error when the folder's state cannot
// be put right, and, touching nothing, when the staging folder holds anything a commit does not
// leave (a link, a FIFO, a foreign file or record). Call it holding the folder's FolderLock,
// before reading anything there.
std::optional<std::string> FinishInterruptedCommit(const std::string& folder);

// Takes the folder for this process's writing and finishes what a crashed run left there,
// saying so in one line on standard error after "program: ". With FolderLink::kRefuse, a folder
// that is a symbolic link is refused by name (a folder found inside another one).
FolderLock ClaimFolder(const std::string& folder, const char* program,
                       FolderLink link = FolderLink::kFollow);

// For a folder that is only read (shared by runs that do not take it): if a commit was left half
// done there, takes the folder as ClaimFolder does, puts it right and lets it go again.
void SettleFolderForReading(const std::string& folder, const char* program);

}  // namespace filesys
