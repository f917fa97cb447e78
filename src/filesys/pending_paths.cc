// The paths the signal cleanup removes.
#include "filesys/pending_paths.h"

#include <fcntl.h>
#include <unistd.h>

#include "console/fatal_signals.h"

namespace filesys {
namespace {

// Newest first. Changed only while the fatal signals are held, so the handler always finds a
// whole list; the strings it reads are not changed while they are on it.
PendingPath* newest = nullptr;

}  // namespace

PendingPath::PendingPath(std::string path, Kind kind, int folder_fd)
    : path_(std::move(path)), kind_(kind), folder_fd_(folder_fd) {
  console::AddFatalSignalCleanup(RemovePendingPaths);
  console::FatalSignalsHeld held;
  next_ = newest;
  if (next_ != nullptr) next_->previous_ = this;
  newest = this;
}

PendingPath::~PendingPath() {
  console::FatalSignalsHeld held;
  if (previous_ != nullptr) previous_->next_ = next_;
  if (next_ != nullptr) next_->previous_ = previous_;
  if (newest == this) newest = next_;
}

void RemovePendingPaths() {
  for (const PendingPath* p = newest; p != nullptr; p = p->next_) {
    if (p->kind_ == PendingPath::Kind::kFile) ::unlinkat(p->folder_fd_, p->path_.c_str(), 0);
  }
  for (const PendingPath* p = newest; p != nullptr; p = p->next_) {
    if (p->kind_ == PendingPath::Kind::kFolder) {
      ::unlinkat(p->folder_fd_, p->path_.c_str(), AT_REMOVEDIR);
    }
  }
}

}  // namespace filesys
