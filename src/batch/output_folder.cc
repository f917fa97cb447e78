// The output folder of a batch run.
#include "batch/output_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "batch/usage_error.h"
#include "console/error.h"
#include "console/fatal_signals.h"
#include "console/file_commit.h"

namespace batch {

OutputFolder::OutputFolder(const std::string& folder) {
  for (size_t end = 0; end != std::string::npos;) {
    end = folder.find('/', end + 1);
    const std::string prefix = folder.substr(0, end);
    if (prefix.empty()) continue;
    // Made and known to the signal cleanup at once.
    const console::FatalSignalsHeld held;
    if (::mkdir(prefix.c_str(), 0777) == 0) {
      made_.push_back(
          std::make_unique<console::PendingPath>(prefix, console::PendingPath::Kind::kFolder));
    } else if (errno != EEXIST) {
      const int error_number = errno;
      RemoveMade();
      throw console::Error(prefix + ": не удаётся создать папку: " + std::strerror(error_number));
    }
  }
  try {
    lock_.emplace(console::ClaimFolder(folder, kProgramName));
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
