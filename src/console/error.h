// The one way a run fails: an Error carries a complete message for the operator (in Russian,
// naming the file, field and value where there is one). Only main prints it: it restores the
// terminal, writes the message to standard error and exits with status 1.
#pragma once

#include <stdexcept>
#include <string>

namespace console {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace console
