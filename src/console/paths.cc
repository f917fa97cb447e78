// Paths.
#include "console/paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "console/error.h"

namespace console {

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == ".") return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

void MakeFolders(const std::string& folder) {
  for (size_t end = 0; end != std::string::npos;) {
    end = folder.find('/', end + 1);
    const std::string prefix = folder.substr(0, end);
    if (prefix.empty() || ::mkdir(prefix.c_str(), 0777) == 0 || errno == EEXIST) continue;
    throw Error(prefix + ": не удаётся создать папку: " + std::strerror(errno));
  }
}

}  // namespace console
