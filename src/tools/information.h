// What every tool answers alike before it reads anything: --help, with the exit statuses it can
// end with, and --version.
#pragma once

#include <string>

namespace tools {

// Prints `usage` followed by the options and exit statuses every tool shares, in the session's
// language; returns the exit status to end with (1 when standard output fails).
int ShowHelp(const char* program, const std::string& usage);

// Prints "program VERSION"; returns the exit status as ShowHelp does.
int ShowVersion(const char* program);

}  // namespace tools
