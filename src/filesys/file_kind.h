// How messages name what stands where a file or a folder was expected.
#pragma once

#include <sys/stat.h>

namespace filesys {

// In the nominative, for "не обычный файл (…)".
inline const char* FileKindName(mode_t mode) {
  if (S_ISDIR(mode)) return "папка";
  if (S_ISFIFO(mode)) return "именованный канал";
  if (S_ISCHR(mode)) return "символьное устройство";
  if (S_ISBLK(mode)) return "блочное устройство";
  if (S_ISSOCK(mode)) return "сокет";
  if (S_ISLNK(mode)) return "символическая ссылка";
  if (S_ISREG(mode)) return "обычный файл";
  return "особый файл";
}

}  // namespace filesys
