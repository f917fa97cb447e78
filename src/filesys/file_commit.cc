// Replacing a set of files together, and finishing a commit that a crash cut short.
#include "filesys/file_commit.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/error.h"
#include "console/fatal_signals.h"

namespace filesys {
namespace {

constexpr char kRecordName[] = "record";
constexpr char kRecordHead[] = "pipesurge commit\n";
constexpr char kRecordEnd[] = "end\n";
constexpr char kPredecessorSuffix[] = ".old";
constexpr char kHadPredecessor[] = "replaces";
constexpr char kNoPredecessor[] = "new";

struct Entry {
  std::string name;
  bool had_predecessor = false;
};

std::string In(const std::string& folder, const std::string& name) { return folder + "/" + name; }

bool Exists(const std::string& path) {
  struct stat status;
  return ::lstat(path.c_str(), &status) == 0;
}

// 0, or the errno of the failure.
int SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int result = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return result;
}

std::string Describe(int error_number) { return std::strerror(error_number); }

void WriteRecord(const std::string& staging, const std::vector<Entry>& entries) {
  std::string text = kRecordHead;
  for (const Entry& entry : entries) {
    text += entry.name + '\t' + (entry.had_predecessor ? kHadPredecessor : kNoPredecessor) + '\n';
  }
  text += kRecordEnd;
  const std::string path = In(staging, kRecordName);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  int error_number = fd < 0 ? errno : 0;
  for (size_t done = 0; error_number == 0 && done < text.size();) {
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno != EINTR) error_number = errno;
    if (put > 0) done += static_cast<size_t>(put);
  }
  if (error_number == 0 && ::fsync(fd) != 0) error_number = errno;
  if (fd >= 0 && ::close(fd) != 0 && error_number == 0) error_number = errno;
  if (error_number == 0) error_number = SyncFolder(staging);
  if (error_number != 0)
    throw console::Error(path + ": не удаётся записать файл: " + Describe(error_number));
}

// The entries of a complete record; nothing for a record that is missing or was cut short (then
// no file had been touched yet).
std::optional<std::vector<Entry>> ReadRecord(const std::string& staging) {
  const int fd = ::open(In(staging, kRecordName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::string text;
  char chunk[4096];
  for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) != 0 && text.size() < 1 << 20;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    text.append(chunk, static_cast<size_t>(got));
  }
  ::close(fd);
  if (!text.starts_with(kRecordHead) || !text.ends_with(kRecordEnd)) return std::nullopt;
  std::vector<Entry> entries;
  const size_t end = text.size() - std::strlen(kRecordEnd);
  for (size_t from = std::strlen(kRecordHead); from < end;) {
    const size_t line_end = text.find('\n', from);
    const std::string line = text.substr(from, line_end - from);
    from = line_end + 1;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0 || line.find('/') != std::string::npos) {
      return std::nullopt;
    }
    entries.push_back({line.substr(0, tab), line.substr(tab + 1) == kHadPredecessor});
  }
  return entries;
}

// Removes the staging folder and everything in it. The record goes first when the folder holds
// the old files (then a crash meanwhile must not finish the commit), last when it holds the new
// ones (then a crash meanwhile leaves the record, which finishes nothing more and says so).
// 0, or the errno of the first failure.
int RemoveStaging(const std::string& folder, const std::string& staging, bool record_last) {
  int failure = 0;
  auto remove = [&](const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT && failure == 0) failure = errno;
  };
  const std::string record = In(staging, kRecordName);
  if (!record_last) {
    remove(record);
    SyncFolder(staging);
  }
  if (DIR* dir = ::opendir(staging.c_str())) {
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != ".." && name != kRecordName) names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) remove(In(staging, name));
  }
  if (failure == 0) SyncFolder(staging);
  remove(record);
  if (::rmdir(staging.c_str()) != 0 && errno != ENOENT && failure == 0) failure = errno;
  SyncFolder(folder);
  return failure;
}

// Puts the predecessors back; the names given are in place with their new files.
bool PutPredecessorsBack(const std::string& folder, const std::string& staging,
                         const std::vector<Entry>& entries) {
  bool all = true;
  for (const Entry& entry : entries) {
    const std::string target = In(folder, entry.name);
    const std::string kept = In(staging, entry.name + kPredecessorSuffix);
    if (entry.had_predecessor) {
      if (Exists(kept) && ::rename(kept.c_str(), target.c_str()) != 0) all = false;
    } else if (!Exists(In(staging, entry.name)) && ::unlink(target.c_str()) != 0 &&
               errno != ENOENT) {
      all = false;
    }
  }
  return all && SyncFolder(folder) == 0;
}

std::string NormalFolder(const std::string& folder) {
  if (folder.empty()) return ".";
  std::string normal = folder;
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

std::string ShownPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == ".") return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

FileCommit::FileCommit(std::string folder)
    : folder_(NormalFolder(folder)),
      staging_(In(folder_, kStagingFolderName)),
      shown_folder_(std::move(folder)) {}

FileCommit::~FileCommit() {
  if (applied_ || staging_pending_ == nullptr) return;
  console::FatalSignalsHeld held;
  files_.clear();
  RemoveStaging(folder_, staging_, false);
}

ReplacementFile& FileCommit::Add(const std::string& name) {
  const std::string shown = ShownPath(shown_folder_, name);
  if (staging_pending_ == nullptr) {
    // Registered before it exists: the name is the program's own.
    staging_pending_ = std::make_unique<PendingPath>(staging_, PendingPath::Kind::kFolder);
    if (::mkdir(staging_.c_str(), 0700) != 0) {
      const int error_number = errno;
      staging_pending_.reset();
      throw console::Error(shown + ": не удаётся создать файл: " + Describe(error_number));
    }
  }
  // One file open at a time: each is complete on disk before the next is begun.
  if (!files_.empty()) files_.back()->Close();
  files_.push_back(std::make_unique<ReplacementFile>(shown, In(staging_, name)));
  names_.push_back(name);
  return *files_.back();
}

void FileCommit::Apply() {
  if (staging_pending_ == nullptr) return;  // nothing added
  for (const auto& file : files_) file->Close();
  if (const int error_number = SyncFolder(staging_)) {
    throw console::Error(ShownPath(shown_folder_, kStagingFolderName) +
                         ": ошибка записи: " + Describe(error_number));
  }
  console::FatalSignalsHeld held;
  std::vector<Entry> entries;
  for (size_t k = 0; k < names_.size(); ++k) {
    struct stat status;
    const bool exists = ::lstat(In(folder_, names_[k]).c_str(), &status) == 0;
    entries.push_back({names_[k], exists});
    if (exists && S_ISDIR(status.st_mode)) {
      throw console::Error(files_[k]->name() + ": не удаётся заменить файл: " + Describe(EISDIR));
    }
  }
  try {
    WriteRecord(staging_, entries);
    for (size_t k = 0; k < entries.size(); ++k) {
      if (!entries[k].had_predecessor) continue;
      const std::string kept = In(staging_, entries[k].name + kPredecessorSuffix);
      if (::link(In(folder_, entries[k].name).c_str(), kept.c_str()) != 0) {
        throw console::Error(files_[k]->name() +
                             ": не удаётся сохранить прежний файл: " + Describe(errno));
      }
    }
    if (const int error_number = SyncFolder(staging_)) {
      throw console::Error(ShownPath(shown_folder_, kStagingFolderName) +
                           ": ошибка записи: " + Describe(error_number));
    }
  } catch (const console::Error&) {
    files_.clear();
    RemoveStaging(folder_, staging_, false);
    applied_ = true;  // nothing more to remove
    throw;
  }

  size_t placed = 0;
  int error_number = 0;
  for (; placed < entries.size(); ++placed) {
    const std::string target = In(folder_, entries[placed].name);
    if (::rename(files_[placed]->temporary_path().c_str(), target.c_str()) != 0) {
      error_number = errno;
      break;
    }
    files_[placed]->Keep();
  }
  std::string failed_name = placed < files_.size() ? files_[placed]->name() : shown_folder_;
  if (error_number == 0) error_number = SyncFolder(folder_);
  if (error_number == 0) {
    applied_ = true;
    staging_pending_.reset();
    RemoveStaging(folder_, staging_, true);
    return;
  }
  const std::vector<Entry> placed_entries(entries.begin(), entries.begin() + placed);
  applied_ = true;
  if (PutPredecessorsBack(folder_, staging_, placed_entries)) {
    files_.clear();
    RemoveStaging(folder_, staging_, false);
    throw console::Error(failed_name + ": не удаётся заменить файл: " + Describe(error_number));
  }
  // Neither way through: what is left stays for the next run, which finishes it.
  for (const auto& file : files_) file->Keep();
  staging_pending_.reset();
  throw console::Error(ShownFolder(shown_folder_) + ": замена файлов не удалась (" + failed_name +
                       ": " + Describe(error_number) +
                       ") и не отменена; следующий запуск в этой папке доведёт её до конца");
}

std::optional<std::string> FinishInterruptedCommit(const std::string& folder) {
  const std::string normal = NormalFolder(folder);
  const std::string staging = In(normal, kStagingFolderName);
  struct stat status;
  if (::lstat(staging.c_str(), &status) != 0) {
    if (errno == ENOENT) return std::nullopt;
    throw console::Error(ShownPath(folder, kStagingFolderName) + ": " + Describe(errno));
  }
  console::FatalSignalsHeld held;
  std::optional<std::string> said;
  bool new_files_in_place = false;
  const std::string shown = ShownFolder(folder);
  if (const std::optional<std::vector<Entry>> entries = ReadRecord(staging)) {
    bool forward = true;
    for (const Entry& entry : *entries) {
      const std::string staged = In(staging, entry.name);
      if (Exists(staged) && ::rename(staged.c_str(), In(normal, entry.name).c_str()) != 0) {
        forward = false;
        break;
      }
    }
    if (forward && SyncFolder(normal) == 0) {
      new_files_in_place = true;
      said = shown + ": замена файлов, прерванная в прошлый раз, доведена до конца (файлов: " +
             std::to_string(entries->size()) + ")";
    } else if (PutPredecessorsBack(normal, staging, *entries)) {
      said = shown + ": замена файлов, прерванная в прошлый раз, отменена, прежние файлы на месте";
    } else {
      throw console::Error(shown +
                           ": замену файлов, прерванную в прошлый раз, не удаётся ни завершить, ни "
                           "отменить; разберите папку " +
                           ShownPath(folder, kStagingFolderName) + " вручную");
    }
  } else if (DIR* dir = ::opendir(staging.c_str())) {
    int entries = 0;
    while (const dirent* entry = ::readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
        ++entries;
      }
    }
    ::closedir(dir);
    if (entries > 0) {
      said = shown + ": запись файлов, прерванная в прошлый раз, отменена, прежние файлы на месте";
    }
  }
  if (const int error_number = RemoveStaging(normal, staging, new_files_in_place)) {
    throw console::Error(ShownPath(folder, kStagingFolderName) +
                         ": не удаётся удалить: " + Describe(error_number));
  }
  return said;
}

FolderLock ClaimFolder(const std::string& folder, const char* program) {
  FolderLock lock(folder);
  if (const std::optional<std::string> said = FinishInterruptedCommit(folder)) {
    std::fprintf(stderr, "%s: %s\n", program, said->c_str());
    std::fflush(stderr);
  }
  return lock;
}

void SettleFolderForReading(const std::string& folder, const char* program) {
  struct stat status;
  if (::lstat(In(NormalFolder(folder), kStagingFolderName).c_str(), &status) != 0) return;
  const FolderLock lock = ClaimFolder(folder, program);
}

}  // namespace filesys
