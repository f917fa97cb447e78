// A mistake on the command line: the program does nothing, says what is wrong and how to put it
// right on one line, and ends with status 2.
#pragma once

#include <stdexcept>
#include <string>

namespace batch {

inline constexpr char kProgramName[] = "pipesurge-batch";

class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message,
                      std::string hint = std::string("справка: ") + kProgramName + " --help")
      : std::runtime_error(message), hint_(std::move(hint)) {}
  const std::string& hint() const { return hint_; }

 private:
  std::string hint_;
};

}  // namespace batch
