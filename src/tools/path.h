// Paths as the tools name their files in messages.
#pragma once

#include <string>

namespace tools {

// folder/name, or the name alone for the current folder.
inline std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == ".") return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace tools
