// A mistake on the command line: the program does nothing, says what is wrong and how to put it
// right on one line, and ends with status 2.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "console/cp866.h"
#include "console/message_catalog.h"

namespace batch {

inline constexpr char kProgramName[] = "pipesurge-batch";

class UsageError : public std::runtime_error {
 public:
  // Both are made printable, as console::Error does with its message.
  explicit UsageError(std::string_view message,
                      std::string_view hint = console::LocalizedFormat("help: %s --help",
                                                                       kProgramName))
      : std::runtime_error(console::PrintableText(message)), hint_(console::PrintableText(hint)) {}
  const std::string& hint() const { return hint_; }

 private:
  std::string hint_;
};

}  // namespace batch
