// The shared core's messages in the language of the program that shows them.
#include "console/core_text.h"

#include "console/message_catalog.h"

namespace console {

const char* CoreFormatString(const CoreText& text) {
  return CatalogsInUse() ? LocalizedFormatString(text.english) : text.russian;
}

const char* CoreWords(const CoreText& text) {
  return CatalogsInUse() ? Localized(text.english) : text.russian;
}

}  // namespace console
