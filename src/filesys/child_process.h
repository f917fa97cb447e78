// Starting another program: an argument vector, never a shell, so that no folder or file name can
// change the command; its input is /dev/null, its signals as a fresh process has them (default
// handling, nothing blocked, whatever this process holds).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace filesys {

struct ChildCommand {
  std::string program;                 // a path, or a name looked up in PATH with search_path
  std::vector<std::string> arguments;  // the first is the name the program is given
  bool search_path = false;
  std::string folder;           // where it runs; "" for this process's folder
  bool capture_output = false;  // its standard output and error on pipes, else this process's
  // A process group of its own: a Ctrl+C at the terminal does not reach it, so that this process
  // decides what becomes of the work the child was doing (a job being submitted).
  bool own_process_group = false;
  // NAME=value entries that replace or add to this process's environment in the child's.
  std::vector<std::string> environment;
};

struct Child {
  pid_t pid = -1;
  int output_fd = -1;  // the read ends, with capture_output; close-on-exec
  int error_fd = -1;
};

// 0, or the errno of a start that failed (ENOENT: no such program).
int StartChild(const ChildCommand& command, Child& child);

// Waits for the child to end and returns its wait status.
int WaitForChild(pid_t pid);

}  // namespace filesys
