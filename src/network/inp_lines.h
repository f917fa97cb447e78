// The lines of a network input file, cut into sections and fields: a section starts at its
// bracketed name ([PIPES]) and runs to the next; a semicolon starts a comment to the end of the
// line; fields are separated by blanks or tabs, and a field in double quotes may hold blanks.
// Blank lines and lines holding only a comment are no data.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace network {

struct InpLine {
  int number = 0;  // from 1, in the file
  std::vector<std::string> fields;
  std::string comment;  // after the semicolon, trimmed
  std::string text;     // the line before its comment, trimmed ([TITLE] takes it whole)
};

struct InpSection {
  std::string name;  // upper case, without brackets
  int line = 0;      // where its name stands
  std::vector<InpLine> lines;
};

// The sections in the order of the file; lines before the first section, which hold data
// nowhere, go into a section with an empty name.
std::vector<InpSection> SplitSections(std::string_view text);

}  // namespace network
