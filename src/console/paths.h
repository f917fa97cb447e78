// Paths as the programs build and name them: a file in a folder, and folders made on demand.
#pragma once

#include <string>

namespace console {

// "folder/name"; the name alone for the current folder ("" or ".").
std::string JoinPath(const std::string& folder, const std::string& name);

// Makes the folder and any missing parents; throws Error naming the first one that cannot be
// made. The current folder ("") is there already.
void MakeFolders(const std::string& folder);

}  // namespace console
