// A mistake on a tool's command line: one line saying what is wrong and where the help is, and
// status 2.
#pragma once

#include <cstdio>
#include <string>

#include "console/cp866.h"
#include "console/message_catalog.h"

namespace tools {

// Prints the line for `program` and returns the status to end with.
inline int UsageError(const char* program, const std::string& problem) {
  std::fprintf(stderr, "%s: %s (%s)\n", program, console::PrintableText(problem).c_str(),
               console::LocalizedFormat("help: %s --help", program).c_str());
  return 2;
}

}  // namespace tools
