// Text from outside (titles, folder names, messages, cells of a table) put into HTML: escaped
// so that it reads as text and never as markup, and a file name as a relative link.
#pragma once

#include <string>
#include <string_view>

namespace tools {

// & < > " ' as character references; the rest as it is (UTF-8).
std::string HtmlEscaped(std::string_view text);

// A relative link to a path of the folder's own ("close=5/REPORT.html"): each segment
// percent-encoded but for the unreserved characters, the slashes kept; escaped for an attribute.
std::string RelativeHref(std::string_view path);

}  // namespace tools
