// The console program's screens.
#include "driver/console_show.h"

#include "driver/segment_coefficients.h"
#include "driver/segment_loader.h"
#include "textio/console_output.h"
#include "textio/cp866_text.h"
#include "textio/free_form.h"

namespace driver {
namespace {

using textio::operator""_cp866;

constexpr double kCoefficientLinePause = 0.01;  // s
constexpr double kCoefficientsPause = 2;        // s

}  // namespace

void ConsoleShow::ClearScreen() {
  console::Screen& screen = console_.screen();
  screen.Clear();
  screen.SetColour(console::kLightGrey, console::kBlack);
}

void ConsoleShow::LoadingBegins() { ClearScreen(); }

void ConsoleShow::TitleRead(int /*segment*/, const std::string& title, int16_t title_number) {
  EchoSegmentTitle(console_.screen(), title, title_number);
}

void ConsoleShow::SegmentLoaded(int /*segment*/) { console_.Refresh(); }

void ConsoleShow::DialogBegins() { ClearScreen(); }

void ConsoleShow::SegmentDerived(const pipesurge::Model& m, int segment) {
  ShowSegmentCoefficients(console_.screen(), m, segment);
  console_.Pause(kCoefficientLinePause);
}

void ConsoleShow::AllDerived() { console_.Pause(kCoefficientsPause); }

void ConsoleShow::TransientBegins() { ClearScreen(); }

void ConsoleShow::RunEnds(const pipesurge::Model& m) {
  ClearScreen();
  console::Screen& screen = console_.screen();
  screen.Locate(12, 3);
  screen.SetColour(console::kLightGrey, console::kBlack);
  textio::PrintItem(screen, "PАСЧЕТ ЗАКОНЧЕН"_cp866);
  textio::PrintItem(screen, textio::FormatFree(m.ModelTime));
  screen.LineEnd();
}

void ShownRunScreen::AfterStep(const pipesurge::Model& m, float step_end_time) {
  RunScreen::AfterStep(m, step_end_time);
  console_.Refresh();
}

}  // namespace driver
