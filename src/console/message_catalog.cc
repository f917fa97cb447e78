#include "console/message_catalog.h"

#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/format_arguments.h"

namespace console {
namespace {

// Set once by UseMessageCatalogs, before any message is made.
bool catalogs_in_use = false;

bool IsFolder(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string CatalogFolder() {
  if (const char* chosen = std::getenv("PIPESURGE_LOCALEDIR"); chosen && *chosen) return chosen;
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "/usr/local/share/locale";
  std::string folder(path, static_cast<size_t>(length));
  folder.erase(folder.rfind('/') + 1);
  if (IsFolder(folder + "locale")) return folder + "locale";
  return folder + "../share/locale";
}

}  // namespace

void UseMessageCatalogs() {
  catalogs_in_use = true;
  std::setlocale(LC_MESSAGES, "");
  ::bindtextdomain(kTextDomain, CatalogFolder().c_str());
  // The tools write UTF-8 whatever the locale's character set.
  ::bind_textdomain_codeset(kTextDomain, "UTF-8");
  // The system's error texts (strerror, strsignal) are part of the shared core's messages: they
  // stay as the console program shows them, which the C library's own catalogs would change.
  ::bindtextdomain("libc", "/dev/null");
}

bool CatalogsInUse() { return catalogs_in_use; }

const char* Localized(const char* english) { return ::dgettext(kTextDomain, english); }

const char* LocalizedFormatString(const char* format) {
  const char* localized = Localized(format);
  if (localized == format || TakesSameArguments(format, localized)) return localized;
  return format;
}

namespace {

std::string Filled(const char* format, va_list arguments) {
  va_list again;
  va_copy(again, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

}  // namespace

std::string LocalizedFormat(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = Filled(LocalizedFormatString(format), arguments);
  va_end(arguments);
  return text;
}

std::string FilledFormat(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = Filled(format, arguments);
  va_end(arguments);
  return text;
}

}  // namespace console
