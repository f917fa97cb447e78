// The output folder of a batch run.
#include "batch/output_folder.h"

#include <unistd.h>

#include "batch/usage_error.h"
#include "console/error.h"
#include "console/fatal_signals.h"
#include "filesys/file_commit.h"
#include "filesys/paths.h"

namespace batch {

OutputFolder::OutputFolder(const std::string& folder) {
  try {
    {
      // Each folder made is known to the signal cleanup at once.
      const console::FatalSignalsHeld held;
      filesys::MakeFolders(folder, [this](const std::string& made) {
        made_.push_back(
            std::make_unique<filesys::PendingPath>(made, filesys::PendingPath::Kind::kFolder));
      });
    }
    // Not while the signals wait: what a crashed run left may be anything.
    lock_.emplace(filesys::ClaimFolder(folder, kProgramName));
  } catch (...) {
    RemoveMade();
    throw;
  }
}

OutputFolder::~OutputFolder() { RemoveMade(); }

void OutputFolder::RemoveMade() {
  const console::FatalSignalsHeld held;
  lock_.reset();
  while (!made_.empty()) {
    ::rmdir(made_.back()->path().c_str());  // only if empty: then the run put nothing there
    made_.pop_back();
  }
}

}  // namespace batch
