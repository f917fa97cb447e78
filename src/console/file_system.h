// Result files: they replace the old ones only when they are complete (reading is
// console/file_source.h).
#pragma once

#include <string>
#include <string_view>

namespace console {

// A file written anew. The bytes go to a temporary file beside it, renamed over the file by
// Commit; destroyed before Commit (a failed run), it removes the temporary file and the old
// file stays as it was. Every failure (cannot create, disk full) throws Error naming the file.
class ReplacementFile {
 public:
  explicit ReplacementFile(std::string name);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  void Write(std::string_view bytes);
  // Makes the temporary file complete on disk and closes it; the old file is still in place.
  // Lets several files be finished before any of them replaces its predecessor.
  void Close();
  // Closes if need be, then puts the new file in place of the old one.
  void Commit();
  const std::string& name() const { return name_; }
  const std::string& temporary_name() const { return temporary_name_; }

 private:
  void Flush();
  [[noreturn]] void Fail(const char* what, int error_number);
  void Discard();

  std::string name_;
  std::string temporary_name_;
  int fd_ = -1;
  int pending_slot_ = -1;
  bool committed_ = false;
  std::string buffer_;
};

// Puts both (closed or open) files in place, or neither: when the second cannot replace its old
// file, the first gets its old file back (or is removed if it had none), and Error is thrown.
void CommitTogether(ReplacementFile& first, ReplacementFile& second);

// Removes the temporary files of the ReplacementFiles not yet committed. Async-signal safe: the
// signal handlers that end a run call it so that no half-written file is left.
void RemovePendingTemporaryFiles();

}  // namespace console
