// Running gnuplot.
#include "tools/gnuplot.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/error.h"
#include "console/file_system.h"
#include "console/paths.h"

extern char** environ;

namespace tools {
namespace {

using console::JoinPath;

constexpr char kGnuplot[] = "gnuplot";
constexpr char kPackageHint[] =
    "gnuplot не найден: установите его (Debian: apt-get install gnuplot-nox) или добавьте его "
    "папку в PATH";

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
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.empty() ? "." : folder.c_str());
  // gnuplot reads only its script; a keyboard left to it could hold up a script that pauses.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<std::string> arguments = {kGnuplot, "-e", "part = '.part'", script_name};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, kGnuplot, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return {error, 0};
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return {errno, 0};
  }
  return {0, status};
}

}  // namespace

void DrawPictures(const std::string& folder, const Script& script, const char* script_name) {
  console::ReplacementFile file(JoinPath(folder, script_name));
  file.Write(script.text);
  file.Commit();

  const Outcome outcome = RunGnuplot(folder, script_name);
  if (outcome.start_error == ENOENT) {
    RemoveParts(folder, script);
    throw console::Error(kPackageHint);
  }
  if (outcome.start_error != 0) {
    RemoveParts(folder, script);
    throw console::Error(std::string("не удаётся запустить gnuplot: ") +
                         std::strerror(outcome.start_error));
  }
  if (!WIFEXITED(outcome.status) || WEXITSTATUS(outcome.status) != 0) {
    RemoveParts(folder, script);
    const std::string how = WIFEXITED(outcome.status)
                                ? "с кодом " + std::to_string(WEXITSTATUS(outcome.status))
                                : "по сигналу " + std::to_string(WTERMSIG(outcome.status));
    throw console::Error("gnuplot завершился " + how + " на сценарии " +
                         JoinPath(folder, script_name) + "; рисунки не записаны");
  }
  for (const std::string& picture : script.pictures) {
    const std::string part = JoinPath(folder, picture + ".part");
    const std::string final_name = JoinPath(folder, picture);
    if (std::rename(part.c_str(), final_name.c_str()) != 0) {
      const int error = errno;
      RemoveParts(folder, script);
      throw console::Error(final_name + ": gnuplot не записал рисунок (" + std::strerror(error) +
                           ")");
    }
  }
}

}  // namespace tools
