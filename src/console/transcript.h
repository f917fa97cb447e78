// The display of a standard output that is not a terminal: a plain UTF-8 transcript, never an
// escape sequence. It records what scrolls off the screen and the screen as it stands before
// each clear and at the end.
#pragma once

#include <string>

#include "console/display.h"
#include "console/screen.h"

namespace console {

// A page is what one screen showed between two clears: the rows that scrolled off its top, as
// they scrolled, then a copy of the screen (rows 1..25, trailing blanks removed, trailing empty
// rows dropped; an empty screen is not copied). Pages are separated by a line holding a form
// feed, "\f\n": it goes before the first line of every page but the first, so the output
// neither starts nor ends with one, and a page with no line at all leaves no separator.
//
// Register it as the screen's observer; it must outlive the registration.
class Transcript final : public Display, public ScreenObserver {
 public:
  explicit Transcript(int fd = 1) : fd_(fd) {}
  // Writes what is still buffered; an error is no longer reported here.
  ~Transcript() override;

  void OnRowScrolledOff(const Screen& screen) override;
  void OnBeforeClear(const Screen& screen) override;

  // The run screen is copied once, at the end, not at every frame: Show only sends the
  // buffered lines on (a reader behind a pipe sees them promptly).
  void Show(const Screen& screen) override;
  void Bell() override;  // nothing to hear in a transcript
  // Copies the last screen; later calls copy nothing.
  void Finish(const Screen& screen) override;

 private:
  void AppendLine(const Screen::Row& row);
  void CopyScreen(const Screen& screen);
  void EndPage();
  void Flush();

  int fd_;
  std::string buffer_;
  bool page_has_lines_ = false;
  bool separator_due_ = false;
  bool finished_ = false;
};

}  // namespace console
