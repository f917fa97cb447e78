// The one way a run fails: an Error carries a complete message for the operator (in Russian,
// naming the file, field and value where there is one). Only main prints it: it restores the
// terminal, writes the message to standard error and exits with status 1. Whatever of the input
// a message quotes, it holds no control byte: the text is made printable here, once for every
// message, before a NUL could cut it short.
#pragma once

#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/cp866.h"

namespace console {

class Error : public std::runtime_error {
 public:
  explicit Error(std::string_view message) : std::runtime_error(PrintableText(message)) {}
};

// A failure once the run's files are in place (the output closed while the end is shown or the
// summary printed): the files stay, the message says what failed and where the files are, and
// the exit status is kFailedAfterCommitStatus, so that 1 always means that no file was changed.
inline constexpr int kFailedAfterCommitStatus = 3;

// How the message of a failing output ends while the run is still computing.
inline constexpr char kRunStoppedSuffix[] = ", расчёт прерван";

class FailureAfterCommit : public Error {
 public:
  // `failure`'s message, without the claim that the run stopped, then the folder.
  FailureAfterCommit(const Error& failure, const std::string& folder)
      : Error(WithoutRunStopped(failure.what()) + "; результаты записаны в папку " + folder) {}

 private:
  static std::string WithoutRunStopped(std::string message) {
    const std::string suffix = kRunStoppedSuffix;
    if (message.ends_with(suffix)) message.resize(message.size() - suffix.size());
    return message;
  }
};

// What each program's main does with a failure: runs `body` (which returns the exit status) and
// turns an Error, too little memory or another standard exception into "program: message" on
// standard error and the status 1 (kFailedAfterCommitStatus for a FailureAfterCommit).
template <typename Body>
int ReportFailures(const char* program, Body body) {
  auto report = [program](const char* message) {
    std::fprintf(stderr, "%s: %s\n", program, message);
    return 1;
  };
  try {
    return body();
  } catch (const FailureAfterCommit& error) {
    report(error.what());
    return kFailedAfterCommitStatus;
  } catch (const std::bad_alloc&) {
    return report("недостаточно памяти");
  } catch (const std::exception& error) {  // an Error among them
    return report(error.what());
  }
}

}  // namespace console
