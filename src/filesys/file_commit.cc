// Replacing a set of files together, and finishing a commit that a crash cut short.
#include "filesys/file_commit.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string_view>

#include "console/error.h"
#include "console/fatal_signals.h"
#include "filesys/file_kind.h"
#include "filesys/paths.h"

namespace filesys {
namespace {

constexpr char kRecordName[] = "record";
constexpr char kRecordHead[] = "pipesurge commit 2\n";
constexpr char kRecordEnd[] = "end\n";
constexpr char kNoPredecessor[] = "new";
constexpr char kPredecessorSuffix[] = ".old";
constexpr size_t kIdDigits = 32;
// A record of every result file at once is a few hundred bytes.
constexpr off_t kRecordMaxBytes = 64 * 1024;

// A file of a commit: its name in the folder, its new file and its predecessor by inode.
struct Entry {
  std::string name;
  ino_t staged = 0;
  std::optional<ino_t> predecessor;
};

struct Record {
  std::string id;
  std::vector<Entry> entries;
};

std::string Describe(int error_number) { return std::strerror(error_number); }

// Closes the descriptor however the scope ends.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// 0, or the errno of the failure.
int Sync(int folder_fd) { return ::fsync(folder_fd) == 0 ? 0 : errno; }

std::string NewCommitId() {
  unsigned char bytes[kIdDigits / 2];
  for (size_t done = 0; done < sizeof bytes;) {
    const ssize_t got = ::getrandom(bytes + done, sizeof bytes - done, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw console::Error(std::string("getrandom: ") + Describe(errno));
    done += static_cast<size_t>(got);
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string id;
  for (const unsigned char byte : bytes) {
    id += kDigits[byte >> 4];
    id += kDigits[byte & 15];
  }
  return id;
}

bool IsCommitId(std::string_view text) {
  return text.size() == kIdDigits &&
         text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string StagedName(const std::string& name, const std::string& id) { return name + "." + id; }
std::string KeptName(const std::string& name, const std::string& id) {
  return StagedName(name, id) + kPredecessorSuffix;
}
std::string RecordDraftName(const std::string& id) { return StagedName(kRecordName, id); }

// What a name in the staging folder is, by the names a commit gives its files there.
struct StagedEntry {
  enum class Kind { kRecord, kRecordDraft, kNewFile, kPredecessor } kind;
  std::string name;  // of the file in the folder, for the last two
  std::string id;
};

std::optional<StagedEntry> ParseStagedEntry(std::string_view entry) {
  if (entry == kRecordName) return StagedEntry{StagedEntry::Kind::kRecord, {}, {}};
  auto kind = StagedEntry::Kind::kNewFile;
  if (entry.ends_with(kPredecessorSuffix)) {
    entry.remove_suffix(std::strlen(kPredecessorSuffix));
    kind = StagedEntry::Kind::kPredecessor;
  }
  if (entry.size() < kIdDigits + 2 || entry[entry.size() - kIdDigits - 1] != '.') {
    return std::nullopt;
  }
  const std::string_view id = entry.substr(entry.size() - kIdDigits);
  const std::string_view name = entry.substr(0, entry.size() - kIdDigits - 1);
  if (!IsCommitId(id) || name == "." || name == "..") return std::nullopt;
  if (name == kRecordName && kind == StagedEntry::Kind::kNewFile) {
    kind = StagedEntry::Kind::kRecordDraft;
  }
  return StagedEntry{kind, std::string(name), std::string(id)};
}

// The names in an open folder, "." and ".." aside.
std::vector<std::string> Listing(int folder_fd, const std::string& shown) {
  const int fd = ::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
  if (dir == nullptr) {
    const int error_number = errno;
    if (fd >= 0) ::close(fd);
    throw console::Error(shown + ": не удаётся прочитать папку: " + Describe(error_number));
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      names.emplace_back(entry->d_name);
    }
  }
  ::closedir(dir);
  return names;
}

std::optional<struct stat> StatEntry(int folder_fd, const std::string& name) {
  struct stat status {};
  if (::fstatat(folder_fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return status;
}

// What recovery found that a commit does not leave: nothing is touched, and the message says so.
[[noreturn]] void Refuse(const std::string& what, const std::string& found,
                         const std::string& folder) {
  throw console::Error(what + ": " + found +
                       " — такого прерванная замена файлов не оставляет; программа это не трогает "
                       "и в папке " +
                       ShownFolder(folder) + " ничего не меняет: разберите это сами");
}

std::string WhatItIs(const struct stat& status) {
  if (S_ISLNK(status.st_mode)) return "символическая ссылка";
  if (status.st_uid != ::geteuid()) {
    return "принадлежит другому пользователю (uid " + std::to_string(status.st_uid) + ")";
  }
  return std::string("не обычный файл (") + FileKindName(status.st_mode) + ")";
}

std::string RecordText(const Record& record) {
  std::string text = kRecordHead;
  text += record.id + '\n';
  for (const Entry& entry : record.entries) {
    text += entry.name + '\t' + std::to_string(entry.staged) + '\t' +
            (entry.predecessor ? std::to_string(*entry.predecessor) : kNoPredecessor) + '\n';
  }
  return text + kRecordEnd;
}

std::optional<ino_t> ParseInode(std::string_view text) {
  unsigned long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
  return static_cast<ino_t>(value);
}

// The record as a commit writes it, or nothing for any other text.
std::optional<Record> ParseRecord(std::string_view text) {
  if (!text.starts_with(kRecordHead) || !text.ends_with(kRecordEnd)) return std::nullopt;
  text.remove_prefix(std::strlen(kRecordHead));
  text.remove_suffix(std::strlen(kRecordEnd));
  Record record;
  std::set<std::string, std::less<>> seen;
  bool first = true;
  while (!text.empty()) {
    const size_t line_end = text.find('\n');
    if (line_end == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(0, line_end);
    text.remove_prefix(line_end + 1);
    if (first) {
      if (!IsCommitId(line)) return std::nullopt;
      record.id = line;
      first = false;
      continue;
    }
    const size_t tab = line.find('\t');
    const size_t second_tab = tab == std::string_view::npos ? tab : line.find('\t', tab + 1);
    if (second_tab == std::string_view::npos) return std::nullopt;
    Entry entry{std::string(line.substr(0, tab)), 0, std::nullopt};
    const std::optional<ino_t> staged = ParseInode(line.substr(tab + 1, second_tab - tab - 1));
    const std::string_view predecessor = line.substr(second_tab + 1);
    if (!IsCommittedName(entry.name) || !seen.insert(entry.name).second || !staged) {
      return std::nullopt;
    }
    entry.staged = *staged;
    if (predecessor != kNoPredecessor) {
      entry.predecessor = ParseInode(predecessor);
      if (!entry.predecessor) return std::nullopt;
    }
    record.entries.push_back(std::move(entry));
  }
  if (first || record.entries.empty()) return std::nullopt;
  return record;
}

// The record of the staging folder: a regular file of the user's, read without following a link
// or waiting on a FIFO; anything else is refused.
Record ReadRecord(int staging_fd, const std::string& shown, const std::string& folder) {
  const int fd = ::openat(staging_fd, kRecordName, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int error_number = errno;
    if (const std::optional<struct stat> status = StatEntry(staging_fd, kRecordName)) {
      Refuse(shown, WhatItIs(*status), folder);
    }
    throw console::Error(shown + ": не удаётся открыть файл: " + Describe(error_number));
  }
  const Descriptor closed(fd);
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    throw console::Error(shown + ": ошибка чтения: " + Describe(errno));
  }
  if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
    Refuse(shown, WhatItIs(status), folder);
  }
  if (status.st_size > kRecordMaxBytes) {
    Refuse(shown, "больше " + std::to_string(kRecordMaxBytes) + " байт", folder);
  }
  std::string text;
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw console::Error(shown + ": ошибка чтения: " + Describe(errno));
    text.append(chunk, static_cast<size_t>(got));
    if (static_cast<off_t>(text.size()) > kRecordMaxBytes) {
      Refuse(shown, "больше " + std::to_string(kRecordMaxBytes) + " байт", folder);
    }
  }
  std::optional<Record> record = ParseRecord(text);
  if (!record) Refuse(shown, "запись не того вида, что пишет программа", folder);
  return *std::move(record);
}

void WriteRecord(int staging_fd, const Record& record, const std::string& shown) {
  const std::string text = RecordText(record);
  const std::string draft = RecordDraftName(record.id);
  const int fd = ::openat(staging_fd, draft.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  int error_number = fd < 0 ? errno : 0;
  for (size_t done = 0; error_number == 0 && done < text.size();) {
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno != EINTR) error_number = errno;
    if (put > 0) done += static_cast<size_t>(put);
  }
  if (error_number == 0 && ::fsync(fd) != 0) error_number = errno;
  if (fd >= 0 && ::close(fd) != 0 && error_number == 0) error_number = errno;
  // Renamed into place whole: a record is there complete or not at all.
  if (error_number == 0 && ::renameat(staging_fd, draft.c_str(), staging_fd, kRecordName) != 0) {
    error_number = errno;
  }
  if (error_number == 0) error_number = Sync(staging_fd);
  if (error_number != 0) {
    throw console::Error(shown + ": не удаётся записать файл: " + Describe(error_number));
  }
}

// Removes the staging folder's files, which are the commit's own, and then the folder. The
// record goes first when the folder holds the old files (then a crash meanwhile must not finish
// the commit), last when it holds the new ones (then a crash meanwhile leaves the record, which
// finishes nothing more and says so). 0, or the errno of the first failure.
int RemoveStaging(int folder_fd, int staging_fd, bool record_last, const std::string& shown) {
  int failure = 0;
  auto remove = [&](const std::string& name) {
    if (::unlinkat(staging_fd, name.c_str(), 0) != 0 && errno != ENOENT && failure == 0) {
      failure = errno;
    }
  };
  if (!record_last) {
    remove(kRecordName);
    Sync(staging_fd);
  }
  try {
    for (const std::string& name : Listing(staging_fd, shown)) {
      const std::optional<StagedEntry> entry = ParseStagedEntry(name);
      if (entry && entry->kind != StagedEntry::Kind::kRecord) remove(name);
    }
  } catch (const console::Error&) {
    if (failure == 0) failure = EIO;
  }
  if (failure == 0) Sync(staging_fd);
  remove(kRecordName);
  if (::unlinkat(folder_fd, kStagingFolderName, AT_REMOVEDIR) != 0 && errno != ENOENT &&
      failure == 0) {
    failure = errno;
  }
  Sync(folder_fd);
  return failure;
}

// Puts the predecessors back and removes the new files that had none; the names given are in
// place with their new files. A file is renamed or removed only where its inode shows that the
// commit made it or kept it.
bool PutPredecessorsBack(int folder_fd, int staging_fd, const std::string& id,
                         const std::vector<Entry>& entries) {
  bool all = true;
  for (const Entry& entry : entries) {
    if (entry.predecessor) {
      const std::string kept = KeptName(entry.name, id);
      const std::optional<struct stat> status = StatEntry(staging_fd, kept);
      if (status && status->st_ino == *entry.predecessor &&
          ::renameat(staging_fd, kept.c_str(), folder_fd, entry.name.c_str()) != 0) {
        all = false;
      }
      continue;
    }
    if (StatEntry(staging_fd, StagedName(entry.name, id))) continue;  // never put in place
    const std::optional<struct stat> placed = StatEntry(folder_fd, entry.name);
    if (placed && placed->st_ino == entry.staged &&
        ::unlinkat(folder_fd, entry.name.c_str(), 0) != 0 && errno != ENOENT) {
      all = false;
    }
  }
  return all && Sync(folder_fd) == 0;
}

// Checks that every file in the staging folder is one the commit of the record (or, without a
// record, some commit before its record) made there; refuses the folder otherwise.
void CheckStagedFiles(int staging_fd, const std::vector<std::string>& names,
                      const std::optional<Record>& record, const std::string& shown_staging,
                      const std::string& folder) {
  for (const std::string& name : names) {
    const std::string shown = shown_staging + "/" + name;
    const std::optional<StagedEntry> entry = ParseStagedEntry(name);
    if (!entry) Refuse(shown, "чужой файл", folder);
    if (entry->kind == StagedEntry::Kind::kRecord) continue;  // read on its own
    const std::optional<struct stat> status = StatEntry(staging_fd, name);
    if (!status) continue;  // gone meanwhile
    if (!S_ISREG(status->st_mode) || status->st_uid != ::geteuid()) {
      Refuse(shown, WhatItIs(*status), folder);
    }
    if (!record || entry->kind == StagedEntry::Kind::kRecordDraft) continue;
    const Entry* recorded = nullptr;
    for (const Entry& candidate : record->entries) {
      if (candidate.name == entry->name) recorded = &candidate;
    }
    const bool proven = entry->id == record->id && recorded != nullptr &&
                        (entry->kind == StagedEntry::Kind::kNewFile
                             ? status->st_ino == recorded->staged
                             : recorded->predecessor && status->st_ino == *recorded->predecessor);
    if (!proven) Refuse(shown, "файл, которого запись не называет", folder);
  }
}

std::optional<std::string> FinishInFolder(int folder_fd, const std::string& folder) {
  const std::string shown_staging = JoinPath(folder, kStagingFolderName);
  const std::optional<struct stat> found = StatEntry(folder_fd, kStagingFolderName);
  if (!found) {
    if (errno == ENOENT) return std::nullopt;
    throw console::Error(shown_staging + ": " + Describe(errno));
  }
  if (S_ISLNK(found->st_mode)) Refuse(shown_staging, "символическая ссылка вместо папки", folder);
  if (!S_ISDIR(found->st_mode)) {
    Refuse(shown_staging, std::string("не папка (") + FileKindName(found->st_mode) + ")", folder);
  }
  const Descriptor staging(
      ::openat(folder_fd, kStagingFolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (staging.get() < 0) {
    throw console::Error(console::CoreFormat(kFolderNotOpened, shown_staging, Describe(errno)));
  }
  struct stat status {};
  if (::fstat(staging.get(), &status) != 0) {
    throw console::Error(shown_staging + ": " + Describe(errno));
  }
  if (status.st_uid != ::geteuid()) Refuse(shown_staging, WhatItIs(status), folder);

  const std::vector<std::string> names = Listing(staging.get(), shown_staging);
  std::optional<Record> record;
  for (const std::string& name : names) {
    if (name == kRecordName) {
      record = ReadRecord(staging.get(), JoinPath(shown_staging, kRecordName), folder);
    }
  }
  CheckStagedFiles(staging.get(), names, record, shown_staging, folder);

  // Only now, with nothing left that could block, do the signals wait.
  const console::FatalSignalsHeld held;
  std::optional<std::string> said;
  bool new_files_in_place = false;
  const std::string shown = ShownFolder(folder);
  if (record) {
    bool forward = true;
    for (const Entry& entry : record->entries) {
      const std::string staged = StagedName(entry.name, record->id);
      if (StatEntry(staging.get(), staged) &&
          ::renameat(staging.get(), staged.c_str(), folder_fd, entry.name.c_str()) != 0) {
        forward = false;
        break;
      }
    }
    if (forward && Sync(folder_fd) == 0) {
      new_files_in_place = true;
      said = shown + ": замена файлов, прерванная в прошлый раз, доведена до конца (файлов: " +
             std::to_string(record->entries.size()) + ")";
    } else if (PutPredecessorsBack(folder_fd, staging.get(), record->id, record->entries)) {
      said = shown + ": замена файлов, прерванная в прошлый раз, отменена, прежние файлы на месте";
    } else {
      throw console::Error(shown +
                           ": замену файлов, прерванную в прошлый раз, не удаётся ни завершить, "
                           "ни отменить; разберите папку " +
                           shown_staging + " вручную");
    }
  } else if (!names.empty()) {
    said = shown + ": запись файлов, прерванная в прошлый раз, отменена, прежние файлы на месте";
  }
  if (const int error_number =
          RemoveStaging(folder_fd, staging.get(), new_files_in_place, shown_staging)) {
    throw console::Error(shown_staging + ": не удаётся удалить: " + Describe(error_number));
  }
  return said;
}

}  // namespace

bool IsCommittedName(const std::string& name) {
  static constexpr std::string_view kResultFiles[] = {
      "REZULT.BAS", "AUDAR.BAS",    "REZULT.csv",     "AUDAR.csv",   "ENVELOPE.csv", "RUN.json",
      "SWEEP.csv",  "SWEEP.sbatch", "SWEEP.job.json", "REPORT.html", "WATCH.csv",    "DEVICES.csv",
  };
  for (const std::string_view known : kResultFiles) {
    if (name == known) return true;
  }
  // The segment files trub1.bas … trub100.bas that a table is turned into.
  constexpr std::string_view kSegmentStem = "trub", kSegmentEnd = ".bas";
  if (!name.starts_with(kSegmentStem) || !name.ends_with(kSegmentEnd)) return false;
  const std::string_view number(name.data() + kSegmentStem.size(),
                                name.size() - kSegmentStem.size() - kSegmentEnd.size());
  int segment = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), segment);
  return error == std::errc() && end == number.data() + number.size() && !number.starts_with('0') &&
         segment >= 1 && segment <= 100;
}

FileCommit::FileCommit(std::string folder) : folder_(std::move(folder)) {}

FileCommit::~FileCommit() {
  if (!applied_ && staging_pending_ != nullptr) {
    const console::FatalSignalsHeld held;
    files_.clear();
    RemoveStaging(folder_fd_, staging_fd_, false, JoinPath(folder_, kStagingFolderName));
  }
  files_.clear();
  staging_pending_.reset();
  if (staging_fd_ >= 0) ::close(staging_fd_);
  if (folder_fd_ >= 0) ::close(folder_fd_);
}

ReplacementFile& FileCommit::Add(const std::string& name) {
  const std::string shown = JoinPath(folder_, name);
  if (staging_fd_ < 0) {
    if (folder_fd_ < 0) folder_fd_ = OpenFolder(folder_);
    if (folder_fd_ < 0)
      throw console::Error(shown + ": не удаётся создать файл: " + Describe(errno));
    if (id_.empty()) id_ = NewCommitId();
    // Registered before it exists: the name is the program's own.
    staging_pending_ =
        std::make_unique<PendingPath>(kStagingFolderName, PendingPath::Kind::kFolder, folder_fd_);
    if (::mkdirat(folder_fd_, kStagingFolderName, 0700) != 0) {
      const int error_number = errno;
      staging_pending_.reset();
      throw console::Error(shown + ": не удаётся создать файл: " + Describe(error_number));
    }
    staging_fd_ =
        ::openat(folder_fd_, kStagingFolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (staging_fd_ < 0) {
      const int error_number = errno;
      ::unlinkat(folder_fd_, kStagingFolderName, AT_REMOVEDIR);
      staging_pending_.reset();
      throw console::Error(shown + ": не удаётся создать файл: " + Describe(error_number));
    }
  }
  // One file open at a time: each is complete on disk before the next is begun.
  if (!files_.empty()) files_.back()->Close();
  files_.push_back(std::make_unique<ReplacementFile>(shown, staging_fd_, StagedName(name, id_)));
  names_.push_back(name);
  return *files_.back();
}

void FileCommit::Apply() {
  if (staging_pending_ == nullptr) return;  // nothing added
  for (const auto& file : files_) file->Close();
  if (const int error_number = Sync(staging_fd_)) {
    throw console::Error(JoinPath(folder_, kStagingFolderName) +
                         ": ошибка записи: " + Describe(error_number));
  }
  if (files_.size() == 1) {
    ApplyOne();
  } else {
    ApplyWithRecord();
  }
}

void FileCommit::RemoveStagingFolder(bool record_last) {
  RemoveStaging(folder_fd_, staging_fd_, record_last, JoinPath(folder_, kStagingFolderName));
}

void FileCommit::ApplyOne() {
  const console::FatalSignalsHeld held;
  ReplacementFile& file = *files_.front();
  const std::optional<struct stat> predecessor = StatEntry(folder_fd_, names_.front());
  int error_number = predecessor && S_ISDIR(predecessor->st_mode) ? EISDIR : 0;
  if (error_number == 0 && ::renameat(staging_fd_, file.staged_name().c_str(), folder_fd_,
                                      names_.front().c_str()) != 0) {
    error_number = errno;
  }
  applied_ = true;
  if (error_number != 0) {
    const std::string failed = file.name();
    files_.clear();
    RemoveStagingFolder(false);
    throw console::Error(failed + ": не удаётся заменить файл: " + Describe(error_number));
  }
  file.Keep();
  staging_pending_.reset();
  error_number = Sync(folder_fd_);
  RemoveStagingFolder(true);
  if (error_number != 0) {
    throw console::Error(ShownFolder(folder_) + ": ошибка записи: " + Describe(error_number));
  }
}

void FileCommit::ApplyWithRecord() {
  for (const std::string& name : names_) {
    if (!IsCommittedName(name)) {
      throw std::logic_error("a commit of several files names " + name +
                             ", which a record may not hold");
    }
  }
  const console::FatalSignalsHeld held;
  Record record{id_, {}};
  for (size_t k = 0; k < names_.size(); ++k) {
    Entry entry{names_[k], files_[k]->inode(), std::nullopt};
    if (const std::optional<struct stat> status = StatEntry(folder_fd_, names_[k])) {
      if (S_ISDIR(status->st_mode)) {
        throw console::Error(files_[k]->name() + ": не удаётся заменить файл: " + Describe(EISDIR));
      }
      entry.predecessor = status->st_ino;
    }
    record.entries.push_back(std::move(entry));
  }
  const std::string shown_staging = JoinPath(folder_, kStagingFolderName);
  try {
    WriteRecord(staging_fd_, record, JoinPath(shown_staging, kRecordName));
    for (size_t k = 0; k < record.entries.size(); ++k) {
      if (!record.entries[k].predecessor) continue;
      // The link itself, never its target, if a link is in the file's place.
      if (::linkat(folder_fd_, names_[k].c_str(), staging_fd_, KeptName(names_[k], id_).c_str(),
                   0) != 0) {
        throw console::Error(files_[k]->name() +
                             ": не удаётся сохранить прежний файл: " + Describe(errno));
      }
    }
    if (const int error_number = Sync(staging_fd_)) {
      throw console::Error(shown_staging + ": ошибка записи: " + Describe(error_number));
    }
  } catch (const console::Error&) {
    files_.clear();
    RemoveStagingFolder(false);
    applied_ = true;  // nothing more to remove
    throw;
  }

  size_t placed = 0;
  int error_number = 0;
  for (; placed < files_.size(); ++placed) {
    if (::renameat(staging_fd_, files_[placed]->staged_name().c_str(), folder_fd_,
                   names_[placed].c_str()) != 0) {
      error_number = errno;
      break;
    }
    files_[placed]->Keep();
  }
  const std::string failed_name =
      placed < files_.size() ? files_[placed]->name() : ShownFolder(folder_);
  if (error_number == 0) error_number = Sync(folder_fd_);
  applied_ = true;
  if (error_number == 0) {
    staging_pending_.reset();
    RemoveStagingFolder(true);
    return;
  }
  const std::vector<Entry> placed_entries(record.entries.begin(), record.entries.begin() + placed);
  if (PutPredecessorsBack(folder_fd_, staging_fd_, id_, placed_entries)) {
    files_.clear();
    RemoveStagingFolder(false);
    throw console::Error(failed_name + ": не удаётся заменить файл: " + Describe(error_number));
  }
  // Neither way through: what is left stays for the next run, which finishes it.
  for (const auto& file : files_) file->Keep();
  staging_pending_.reset();
  throw console::Error(ShownFolder(folder_) + ": замена файлов не удалась (" + failed_name + ": " +
                       Describe(error_number) +
                       ") и не отменена; следующий запуск в этой папке доведёт её до конца");
}

std::optional<std::string> FinishInterruptedCommit(const std::string& folder) {
  const Descriptor folder_fd(OpenFolder(folder));
  if (folder_fd.get() < 0) {
    throw console::Error(
        console::CoreFormat(kFolderNotOpened, ShownFolder(folder), Describe(errno)));
  }
  return FinishInFolder(folder_fd.get(), folder);
}

FolderLock ClaimFolder(const std::string& folder, const char* program, FolderLink link) {
  FolderLock lock(folder, link);
  if (const std::optional<std::string> said = FinishInFolder(lock.fd(), folder)) {
    std::fprintf(stderr, "%s: %s\n", program, said->c_str());
    std::fflush(stderr);
  }
  return lock;
}

void SettleFolderForReading(const std::string& folder, const char* program) {
  const Descriptor folder_fd(
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder_fd.get() < 0 || !StatEntry(folder_fd.get(), kStagingFolderName)) return;
  const FolderLock lock = ClaimFolder(folder, program);
}

}  // namespace filesys
