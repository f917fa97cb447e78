// The two result tables of a run, REZULT.BAS (the final state of every segment) and AUDAR.BAS
// (the series sampled at the monitored points): fixed-width numbers under a quoted header, CR LF
// line ends, flows in l/s, pressures in kPa, times in s.
#pragma once

#include <string>

#include "filesys/file_commit.h"
#include "model/model.h"

namespace results {

// Writes REZULT.BAS, then AUDAR.BAS, into the commit, which puts them in place with the run's
// other files.
void AddResultFiles(const pipesurge::Model& model, filesys::FileCommit& commit);

// The pair alone into `folder` ("" for the current one), as one commit: a run that fails while
// writing leaves the earlier pair as it was. The process must hold the folder's FolderLock.
void WriteResultFiles(const pipesurge::Model& model, const std::string& folder = "");

}  // namespace results
