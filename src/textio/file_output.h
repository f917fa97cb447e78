// Text into a file: bytes as they are, CR LF line ends, quoted strings. Nothing is added at the
// end of the file.
#pragma once

#include <string_view>

#include "filesys/replacement_file.h"

namespace textio {

void WriteText(filesys::ReplacementFile& file, std::string_view text);
void WriteLineEnd(filesys::ReplacementFile& file);
// A double quote, the text unchanged (a quote inside it is neither doubled nor escaped), a
// double quote.
void WriteQuoted(filesys::ReplacementFile& file, std::string_view text);

}  // namespace textio
