// Text into a file.
#include "textio/file_output.h"

namespace textio {

void WriteText(console::ReplacementFile& file, std::string_view text) { file.Write(text); }

void WriteLineEnd(console::ReplacementFile& file) { file.Write("\r\n"); }

void WriteQuoted(console::ReplacementFile& file, std::string_view text) {
  file.Write("\"");
  file.Write(text);
  file.Write("\"");
}

}  // namespace textio
