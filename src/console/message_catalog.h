// The tools' own texts in the user's language. The sources hold them in English, which needs no
// catalog and is what a user gets in any language without one; other languages come from GNU
// gettext catalogs, chosen by LANGUAGE, LC_ALL, LC_MESSAGES and LANG as gettext chooses.
// The shared core's messages are the console program's documented Russian unless a tool chose
// its session's language here; then they too come from the catalog (console/core_text.h).
#pragma once

#include <string>

namespace console {

inline constexpr char kTextDomain[] = "pipesurge-tools";

// Binds this program's texts to their catalogs: $PIPESURGE_LOCALEDIR if set, else the folder
// "locale" beside the program (the build tree), else ../share/locale from it (an installation).
// Only the message category follows the environment, so numbers keep their decimal point.
void UseMessageCatalogs();

// Whether UseMessageCatalogs was called: the console program never does.
bool CatalogsInUse();

// Marks a text for the catalog where it is defined (a constant); Localized looks it up where it
// is shown.
constexpr const char* Translatable(const char* english) { return english; }

// The text in the user's language; before UseMessageCatalogs (in the unit tests) the English.
// Never a printf format: a catalog may put conversions into it (LocalizedFormatString).
const char* Localized(const char* english);

// Localized(format) to give to printf with the arguments meant for `format`: the translation only
// where it reads the same arguments (console/format_arguments.h), else the English. A translation
// may reorder the fields (%2$s) and pad them differently.
const char* LocalizedFormatString(const char* format) __attribute__((format_arg(1)));

// LocalizedFormatString(format), filled in as printf does.
// A text read from a file may hold a NUL byte, where %s would stop: pass it as it will be shown,
// console::PrintableText(text).c_str().
std::string LocalizedFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// printf into a string, for a format that was checked where it was chosen (a translation through
// LocalizedFormatString).
std::string FilledFormat(const char* format, ...);

}  // namespace console
