// Writing whole buffers to the standard output (or any descriptor): a closed or failing output
// ends the run with the console's error, never with a signal or a silent loss.
#pragma once

#include <string_view>

namespace console {

// Writes every byte, in one write() unless the descriptor takes less. Throws console::Error when
// the output is closed (EPIPE: SIGPIPE must be ignored) or fails.
void WriteAll(int fd, std::string_view bytes);

// A program's help or version on standard output. An output that is closed or fails throws
// Error: "не удаётся вывести <what> …", what in the accusative ("справку").
void PrintInformation(std::string_view text, const char* what);

// "program VERSION" on standard output, as PrintInformation prints it.
void PrintVersion(const char* program);

}  // namespace console
