// A folder a program keeps for itself inside a folder it holds (a sweep's task folder): made,
// emptied and removed as a real folder there, never through a link that stands in its place, so
// that a folder received from elsewhere cannot point the emptying at other files.
#pragma once

#include <string>
#include <vector>

namespace filesys {

// Makes folder/name, or empties it if it is there; throws Error naming it when something other
// than a real folder stands there, or it cannot be made or emptied.
void PrepareOwnSubfolder(const std::string& folder, const std::string& name);

// Empties and removes folder/name, as far as it can, if it is a real folder.
void RemoveOwnSubfolder(const std::string& folder, const std::string& name);

// Removes the named files of the folder, as far as it can (a link is removed, not its target).
void RemoveFiles(const std::string& folder, const std::vector<std::string>& names);

}  // namespace filesys
