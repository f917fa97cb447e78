// Where the screen is shown: the terminal presenter, the transcript of a standard output that
// is not a terminal, or nothing at all (tests, headless runs).
#pragma once

#include "console/screen.h"

namespace console {

class Display {
 public:
  virtual ~Display() = default;
  // Brings what the operator sees up to date with the screen, now.
  virtual void Show(const Screen& screen) = 0;
  // One beep.
  virtual void Bell() = 0;
  // The run is over: the last screen must stay visible (or be copied) as it stands.
  virtual void Finish(const Screen& screen) = 0;
};

class NullDisplay final : public Display {
 public:
  void Show(const Screen&) override {}
  void Bell() override {}
  void Finish(const Screen&) override {}
};

}  // namespace console
