// Running gnuplot.
#include "tools/gnuplot.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/error.h"
#include "console/message_catalog.h"
#include "filesys/child_process.h"
#include "filesys/file_commit.h"
#include "filesys/paths.h"

namespace tools {
namespace {

using filesys::JoinPath;

constexpr char kGnuplot[] = "gnuplot";
constexpr const char* kPackageHint = console::Translatable(
    "gnuplot not found: install it (Debian: apt-get install gnuplot-nox) or add its folder to "
    "PATH");

void RemoveParts(const std::string& folder, const Script& script) {
  for (const std::string& picture : script.pictures) {
    std::remove(JoinPath(folder, picture + ".part").c_str());
  }
}

// Exit status of gnuplot, or the errno of a start that failed.
struct Outcome {
  int start_error = 0;
  int status = 0;
};

Outcome RunGnuplot(const std::string& folder, const char* script_name) {
  filesys::ChildCommand command;
  command.program = kGnuplot;
  command.search_path = true;
  command.folder = folder.empty() ? "." : folder;
  command.arguments = {kGnuplot, "-e", "part = '.part'", script_name};
  // The script and its pictures are UTF-8 in every locale; under one of another codeset gnuplot
  // would warn on every run that it cannot convert its degree sign.
  command.environment = {"LC_ALL=C.UTF-8"};
  filesys::Child child;
  if (const int error = filesys::StartChild(command, child)) return {error, 0};
  return {0, filesys::WaitForChild(child.pid)};
}

}  // namespace

void DrawPictures(const std::string& folder, const Script& script, const char* script_name) {
  filesys::FileCommit commit(folder);
  commit.Add(script_name).Write(script.text);
  commit.Apply();

  const Outcome outcome = RunGnuplot(folder, script_name);
  if (outcome.start_error == ENOENT) {
    RemoveParts(folder, script);
    throw console::Error(console::Localized(kPackageHint));
  }
  if (outcome.start_error != 0) {
    RemoveParts(folder, script);
    throw console::Error(
        console::LocalizedFormat("cannot start gnuplot: %s", std::strerror(outcome.start_error)));
  }
  if (!WIFEXITED(outcome.status) || WEXITSTATUS(outcome.status) != 0) {
    RemoveParts(folder, script);
    const std::string how =
        WIFEXITED(outcome.status)
            ? console::LocalizedFormat("with status %d", WEXITSTATUS(outcome.status))
            : console::LocalizedFormat("by signal %d", WTERMSIG(outcome.status));
    throw console::Error(
        console::LocalizedFormat("gnuplot ended %s on the script %s; no picture "
                                 "is written",
                                 how.c_str(), JoinPath(folder, script_name).c_str()));
  }
  for (const std::string& picture : script.pictures) {
    const std::string part = JoinPath(folder, picture + ".part");
    const std::string final_name = JoinPath(folder, picture);
    if (std::rename(part.c_str(), final_name.c_str()) != 0) {
      const int error = errno;
      RemoveParts(folder, script);
      throw console::Error(console::LocalizedFormat("%s: gnuplot did not write the picture (%s)",
                                                    final_name.c_str(), std::strerror(error)));
    }
  }
}

}  // namespace tools
