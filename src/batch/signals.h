// How the batch program ends on Ctrl+C, SIGTERM, SIGHUP and SIGQUIT: as the console program does,
// with status 128 + the signal's number and no half-written result file left. A progress line is
// blanked first, and a sweep ends the runs it has started.
#pragma once

#include <sys/types.h>

namespace batch {

// Also ignores SIGPIPE: a closed output is an error of the write, not a silent death.
void InstallSignalHandling();

void NoteProgressLineShown(bool shown);

// The runs of a sweep that are still going. At most kMaxNotedChildren at a time.
inline constexpr int kMaxNotedChildren = 1024;
void NoteChildStarted(pid_t pid);
void NoteChildEnded(pid_t pid);

}  // namespace batch
