// pipesurge-report's work, shared with pipesurge-batch --report: REPORT.html written into a run
// folder of pipesurge-batch, or into a sweep folder together with a REPORT.html in the folder of
// each scenario run ok. Everything is read, checked and drawn first (under each folder's lock);
// only then are the reports committed, so that a missing, cut-off or altered file throws
// console::Error naming it and no report is written.
#pragma once

#include <string>
#include <vector>

namespace tools {

// Returns the reports written, the folder's own last. `folder_held`: the caller holds the
// folder's FolderLock already (the batch program, right after its commit).
std::vector<std::string> WriteReport(const std::string& folder, const char* program,
                                     bool folder_held = false);

}  // namespace tools
