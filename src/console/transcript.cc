// The transcript: scrolled rows and screen copies as UTF-8 lines, pages split by form feeds.
#include "console/transcript.h"

#include "console/cp866.h"
#include "console/error.h"
#include "console/fd_writer.h"

namespace console {
namespace {

// Beyond this much text the buffer goes out even between frames.
constexpr size_t kFlushThreshold = 16 * 1024;

// The row's bytes without trailing blanks (a NUL shows as a blank too).
std::string_view TrimmedBytes(const Screen::Row& row, std::string& bytes) {
  bytes.clear();
  for (const Cell& cell : row) bytes += static_cast<char>(cell.byte);
  const size_t end = bytes.find_last_not_of(std::string_view(" \0", 2));
  return std::string_view(bytes).substr(0, end == std::string::npos ? 0 : end + 1);
}

}  // namespace

Transcript::~Transcript() {
  try {
    Flush();
  } catch (const Error&) {
    // The output is gone; there is nobody left to tell.
  }
}

void Transcript::AppendLine(const Screen::Row& row) {
  if (separator_due_) buffer_ += "\f\n";
  separator_due_ = false;
  page_has_lines_ = true;
  std::string bytes;
  buffer_ += Cp866ToUtf8(TrimmedBytes(row, bytes));
  buffer_ += '\n';
  if (buffer_.size() >= kFlushThreshold) Flush();
}

void Transcript::OnRowScrolledOff(const Screen& screen) { AppendLine(screen.row_cells(1)); }

void Transcript::OnBeforeClear(const Screen& screen) {
  CopyScreen(screen);
  EndPage();
}

void Transcript::CopyScreen(const Screen& screen) {
  std::string bytes;
  int last = 0;
  for (int r = 1; r <= Screen::kRows; ++r) {
    if (!TrimmedBytes(screen.row_cells(r), bytes).empty()) last = r;
  }
  for (int r = 1; r <= last; ++r) AppendLine(screen.row_cells(r));
}

void Transcript::EndPage() {
  if (page_has_lines_) separator_due_ = true;
  page_has_lines_ = false;
}

void Transcript::Show(const Screen&) { Flush(); }

void Transcript::Bell() { Flush(); }

void Transcript::Finish(const Screen& screen) {
  if (!finished_) CopyScreen(screen);
  finished_ = true;
  Flush();
}

void Transcript::Flush() {
  if (buffer_.empty()) return;
  // Cleared first: a failed write is reported once, not again from the destructor.
  const std::string out = std::move(buffer_);
  buffer_.clear();
  WriteAll(fd_, out);
}

}  // namespace console
