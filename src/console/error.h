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

// What each program's main does with a failure: runs `body` (which returns the exit status) and
// turns an Error, too little memory or another standard exception into "program: message" on
// standard error and the status 1.
template <typename Body>
int ReportFailures(const char* program, Body body) {
  auto report = [program](const char* message) {
    std::fprintf(stderr, "%s: %s\n", program, message);
    return 1;
  };
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return report("недостаточно памяти");
  } catch (const std::exception& error) {  // an Error among them
    return report(error.what());
  }
}

}  // namespace console
