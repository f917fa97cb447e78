// Starting a child process.
#include "console/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "console/fatal_signals.h"

extern char** environ;

namespace console {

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
  std::vector<std::string> copies = command.arguments;
  std::vector<char*> argv;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);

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
  sigset_t defaults = FatalSignalSet();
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
                                                &attributes, argv.data(), environ)
                               : ::posix_spawn(&child.pid, command.program.c_str(), &actions,
                                               &attributes, argv.data(), environ);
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

}  // namespace console
