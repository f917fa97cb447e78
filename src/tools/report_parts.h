// The pieces every page of the report is made of, so that a run's, a sweep's and a network's
// page look and print alike: the head with the style and the title block, headings, cells,
// pictures and links, each text escaped.
#pragma once

#include <string>
#include <vector>

#include "tools/report_page.h"

namespace tools::report_parts {

// From <!DOCTYPE> to the title block, the page's style inline.
std::string Head(const std::string& title, const TitleBlock& block);

// A column's heading: its name over its unit.
std::string HeadingCell(const std::string& name, const std::string& unit);

// "Label: value" as a paragraph, the label a text of texts.h.
std::string Paragraph(const char* label, const std::string& value);

std::string Heading(const char* text);

// A cell of text, or a number's aligned to the right.
std::string Cell(const std::string& text, bool number);

// Each picture a figure named by its file.
std::string Pictures(const std::vector<Picture>& pictures);

// A list of links to the folder's files.
std::string Links(const std::vector<std::string>& files);

// A setting as given: a number in its short form, a word or a file as written.
std::string SettingValue(const std::string& text);

}  // namespace tools::report_parts
