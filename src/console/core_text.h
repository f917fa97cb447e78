// The messages of the shared core (segment files, answers, folders, locks) in the language of
// the program that shows them. A message is one printf format whose fields are all %s, written
// in English for the tools' catalog and in the console program's documented Russian, so that a
// translation holds the whole sentence. The console program never chooses a language: it shows
// the Russian, bit for bit, in every locale. A tool that chose its session's language
// (UseMessageCatalogs) shows the catalog's translation of the English, the English where there is
// none; the Russian catalog's translation of each is the Russian written here (the catalogs test
// holds them to it). What goes into a file is not a message and is not looked up.
#pragma once

#include <array>
#include <string>
#include <tuple>

#include "console/cp866.h"
#include "console/message_catalog.h"

namespace console {

struct CoreText {
  const char* english;  // the catalog's key
  const char* russian;  // the console program's text
};

// Marks a core message for the catalog where it is defined: CoreMessage("%s: file not found",
// "%s: файл не найден").
constexpr CoreText CoreMessage(const char* english, const char* russian) {
  return {english, russian};
}

// The format in the language this process shows the core's messages in: the Russian, or in a
// tool the checked translation of the English (LocalizedFormatString).
const char* CoreFormatString(const CoreText& text);

// A core text without fields (a name, a word) in that language; never a format.
const char* CoreWords(const CoreText& text);

// CoreFormatString(text) with its %s fields filled in by the values, each as it will be shown
// (PrintableText), so that a NUL in a value does not cut the message short.
template <typename... Values>
std::string CoreFormat(const CoreText& text, const Values&... values) {
  const std::array<std::string, sizeof...(Values)> shown = {PrintableText(values)...};
  return std::apply(
      [&text](const auto&... value) {
        return FilledFormat(CoreFormatString(text), value.c_str()...);
      },
      shown);
}

}  // namespace console
