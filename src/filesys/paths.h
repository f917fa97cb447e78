// Paths as the programs build and name them: a file in a folder, and folders made on demand.
#pragma once

#include <functional>
#include <string>

#include "console/core_text.h"

namespace filesys {

// A folder that cannot be opened (missing, no permission): the folder, then the system's words.
inline constexpr console::CoreText kFolderNotOpened =
    console::CoreMessage("%s: cannot open the folder: %s", "%s: не удаётся открыть папку: %s");

// "folder/name"; the name alone for the current folder ("" or ".").
std::string JoinPath(const std::string& folder, const std::string& name);

// Makes the folder and any missing parents; throws Error naming the first one that cannot be
// made. The current folder ("") is there already. `made` hears of each folder made, parents
// first, at once.
void MakeFolders(const std::string& folder,
                 const std::function<void(const std::string&)>& made = nullptr);

}  // namespace filesys
