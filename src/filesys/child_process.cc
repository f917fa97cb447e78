// Starting a child process.
#include "filesys/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "console/fatal_signals.h"

extern char** environ;

namespace filesys {
namespace {

// This process's environment with the command's entries in place of those of the same name.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const std::string& change : changes) {
      replaced =
          replaced || (change.size() > name.size() && change.compare(0, name.size(), name) == 0 &&
                       change[name.size()] == '=');
    }
    if (!replaced) entries.emplace_back(text);
  }
  entries.insert(entries.end(), changes.begin(), changes.end());
  return entries;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

int StartChild(const ChildCommand& command, Child& child) {
  int pipes[2][2] = {{-1, -1}, {-1, -1}};
  auto close_pipes = [&] {
    for (auto& pipe : pipes) {
      for (int& fd : pipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
      }
    }
  };
  if (command.capture_output) {
    for (auto& pipe : pipes) {
      if (::pipe2(pipe, O_CLOEXEC) != 0) {
        const int error_number = errno;
        close_pipes();
        return error_number;
      }
    }
  }
  std::vector<std::string> arguments = command.arguments;
  std::vector<char*> argv = Pointers(arguments);
  std::vector<std::string> environment;
  std::vector<char*> envp;
  if (!command.environment.empty()) {
    environment = ChildEnvironment(command.environment);
    envp = Pointers(environment);
  }
  char** const child_environment = envp.empty() ? environ : envp.data();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!command.folder.empty())
    posix_spawn_file_actions_addchdir_np(&actions, command.folder.c_str());
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (command.capture_output) {
    posix_spawn_file_actions_adddup2(&actions, pipes[0][1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipes[1][1], STDERR_FILENO);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults = console::FatalSignalSet();
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (command.own_process_group) {
    posix_spawnattr_setpgroup(&attributes, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attributes, flags);

  const int error_number = command.search_path
                               ? ::posix_spawnp(&child.pid, command.program.c_str(), &actions,
                                                &attributes, argv.data(), child_environment)
                               : ::posix_spawn(&child.pid, command.program.c_str(), &actions,
                                               &attributes, argv.data(), child_environment);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error_number != 0) {
    close_pipes();
    child.pid = -1;
    return error_number;
  }
  if (command.capture_output) {
    ::close(pipes[0][1]);
    ::close(pipes[1][1]);
    child.output_fd = pipes[0][0];
    child.error_fd = pipes[1][0];
  }
  return 0;
}

int WaitForChild(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  return status;
}

}  // namespace filesys
