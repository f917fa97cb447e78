// A run prepared without a console.
#include "driver/quiet_run.h"

#include "console/console.h"
#include "console/fault_trap.h"
#include "driver/run.h"
#include "driver/segment_coefficients.h"
#include "driver/segment_loader.h"

namespace driver {
namespace {

class NoKeys final : public console::Keyboard {
 public:
  console::Key ReadKey() override { return {console::KeyKind::kEndOfInput}; }
};

// Pauses are for the operator's eyes; without a screen there is nothing to wait for.
class NoWaiting final : public console::Clock {
 public:
  TimePoint Now() override { return {}; }
  Duration Sleep(Duration) override { return Duration::zero(); }
};

}  // namespace

void PrepareQuietRun(pipesurge::Model& m, console::FileSource& files,
                     const std::array<std::string, kParameterCount>& answers) {
  NoKeys keys;
  console::NullDisplay nothing_shown;
  NoWaiting clock;
  console::Console console(keys, nothing_shown, clock);

  SetRunSettings(m);
  console::SetActivity(kLoadingActivity);
  LoadSegments(m, files, console);
  m.SegmentCount = m.XRMAX;
  console::SetActivity(kDialogActivity);
  StoreParameters(m, answers);
  CheckParameters(m);
  console::SetActivity(kCoefficientsActivity);
  DeriveSegmentCoefficients(m, console);
}

}  // namespace driver
