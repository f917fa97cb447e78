// Paths.
#include "filesys/paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "console/error.h"

namespace filesys {

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == ".") return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

void MakeFolders(const std::string& folder, const std::function<void(const std::string&)>& made) {
  for (size_t end = 0; end != std::string::npos;) {
    end = folder.find('/', end + 1);
    const std::string prefix = folder.substr(0, end);
    if (prefix.empty()) continue;
    if (::mkdir(prefix.c_str(), 0777) == 0) {
      if (made) made(prefix);
      continue;
    }
    if (errno == EEXIST) continue;
    throw console::Error(prefix + ": не удаётся создать папку: " + std::strerror(errno));
  }
}

}  // namespace filesys
