#include "filesys/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "console/fatal_signals.h"

namespace filesys {
namespace {

std::string ReadAll(int fd) {
  std::string text;
  char chunk[256];
  for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, got);
  ::close(fd);
  return text;
}

TEST(ChildProcessTest, ArgumentsReachTheProgramUnchangedAndItsOutputComesBack) {
  ChildCommand command;
  command.program = "sh";
  command.search_path = true;
  command.folder = "/tmp";
  for (const char* argument :
       {"sh", "-c", "pwd; echo \"$1\"; echo oops >&2; read x || echo no-input", "sh",
        "a b; $(c)"}) {
    command.arguments.emplace_back(argument);
  }
  command.capture_output = true;
  Child child;
  ASSERT_EQ(StartChild(command, child), 0);
  EXPECT_EQ(ReadAll(child.output_fd), "/tmp\na b; $(c)\nno-input\n");
  EXPECT_EQ(ReadAll(child.error_fd), "oops\n");
  const int status = WaitForChild(child.pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ChildProcessTest, TheCommandsEnvironmentReplacesOnlyTheNamesItGives) {
  ::setenv("PIPESURGE_TEST_KEPT", "kept", 1);
  ::setenv("PIPESURGE_TEST_SET", "old", 1);
  ::setenv("PIPESURGE_TEST_SETTLED", "also kept", 1);
  ChildCommand command;
  command.program = "/bin/sh";
  command.arguments = {"sh", "-c",
                       "echo \"$PIPESURGE_TEST_KEPT|$PIPESURGE_TEST_SET|$PIPESURGE_TEST_SETTLED|"
                       "$PIPESURGE_TEST_NEW\"; env | grep -c '^PIPESURGE_TEST_SET='"};
  command.environment = {"PIPESURGE_TEST_SET=new", "PIPESURGE_TEST_NEW=a = b"};
  command.capture_output = true;
  Child child;
  ASSERT_EQ(StartChild(command, child), 0);
  EXPECT_EQ(ReadAll(child.output_fd), "kept|new|also kept|a = b\n1\n");
  ReadAll(child.error_fd);
  WaitForChild(child.pid);
  for (const char* name : {"PIPESURGE_TEST_KEPT", "PIPESURGE_TEST_SET", "PIPESURGE_TEST_SETTLED"})
    ::unsetenv(name);
}

TEST(ChildProcessTest, TheChildDoesNotInheritHeldSignals) {
  const console::FatalSignalsHeld held;
  ChildCommand command;
  command.program = "/bin/sh";
  command.arguments = {"sh", "-c", "kill -TERM $$; sleep 5"};
  Child child;
  ASSERT_EQ(StartChild(command, child), 0);
  const int status = WaitForChild(child.pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

TEST(ChildProcessTest, AMissingProgramIsTheErrorOfTheStart) {
  ChildCommand command;
  command.program = "pipesurge-no-such-program";
  command.search_path = true;
  command.arguments = {command.program};
  Child child;
  EXPECT_EQ(StartChild(command, child), ENOENT);
}

}  // namespace
}  // namespace filesys
