// Text into a file.
#include "textio/file_output.h"

namespace textio {

void WriteText(filesys::ReplacementFile& file, std::string_view text) { file.Write(text); }

void WriteLineEnd(filesys::ReplacementFile& file) { file.Write("\r\n"); }

void WriteQuoted(filesys::ReplacementFile& file, std::string_view text) {
  file.Write("\"");
  file.Write(text);
  file.Write("\"");
}

}  // namespace textio
