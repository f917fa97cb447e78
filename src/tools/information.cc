// The help's shared end and the version line of the tools.
#include "tools/information.h"

#include "console/error.h"
#include "console/fd_writer.h"
#include "console/message_catalog.h"

namespace tools {
namespace {

// Each tool either writes its files whole or leaves them as they were, so one sentence holds for
// the three.
constexpr const char* kHelpEnd = console::Translatable(
    "\n"
    "  --help     this help\n"
    "  --version  the version\n"
    "\n"
    "Exit status: 0 — done; 1 — failed, with the message on standard error, and no file is\n"
    "left half-written; 2 — a mistake on the command line; 128 + the signal's number (129 a\n"
    "hang-up, 130 Ctrl+C, 143 SIGTERM) — stopped by a signal.\n");

}  // namespace

int ShowHelp(const char* program, const std::string& usage) {
  return console::ReportFailures(program, [&] {
    console::PrintInformation(usage + console::Localized(kHelpEnd), "справку");
    return 0;
  });
}

int ShowVersion(const char* program) {
  return console::ReportFailures(program, [&] {
    console::PrintVersion(program);
    return 0;
  });
}

}  // namespace tools
