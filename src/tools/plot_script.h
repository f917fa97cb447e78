// The gnuplot scripts of pipesurge-plot. A script holds its data inline, so that it stays
// beside its pictures and can be edited and run again on its own (from that folder:
// gnuplot plot.gp). Each picture goes to the file name followed by the script variable `part`,
// which is empty unless set on gnuplot's command line: the tool sets it so that gnuplot writes
// beside the final names and a picture appears only when it is complete.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "study/device_facts.h"
#include "tools/plot_data.h"

namespace tools {

enum class PictureFormat { kPng, kSvg, kPdf };

// "png", "svg" or "pdf".
const char* Extension(PictureFormat format);

// The pixel size of a PNG picture (the others are drawn at the same proportions).
inline constexpr int kPictureWidth = 1000;
inline constexpr int kPictureHeight = 600;

inline constexpr char kRunScriptName[] = "plot.gp";
inline constexpr char kSweepScriptName[] = "sweep.gp";

struct Script {
  std::string text;
  std::vector<std::string> pictures;  // file names, in the order the script writes them
  // Per picture: its title, and what each curve of each panel is, in the order gnuplot draws
  // them (a curve left out of the key too), for whoever shows a picture's parts by name.
  std::vector<std::string> titles;
  std::vector<std::vector<std::vector<std::string>>> curves;
};

// A text as a gnuplot string: single quotes, a quote inside doubled. A line break cannot stand
// in one and throws console::Error.
std::string GnuplotString(const std::string& text);

struct RunData {
  std::vector<NumberRow> rezult;
  std::vector<NumberRow> audar;
  std::optional<std::vector<NumberRow>> envelope;
  std::optional<double> closing_time;  // s
  double stroke = 0;                   // s the valve takes to close from closing_time on
  // From RUN.json, for the envelope by chainage: the density turns the vapour and rating lines
  // into heads; the floor's nodes are shaded.
  std::optional<double> density;  // kg/m³
  std::optional<double> rating;   // Pa
  std::vector<int> floor_nodes;
  bool pressures = false;  // the envelope as pressures instead of hydraulic grade lines
  // A characteristics run's devices (RUN.json), marked on the profile, and their states over
  // time (DEVICES.csv: t_s, then each device's quantities in their order), a picture each.
  std::vector<study::DeviceFacts> devices;
  std::vector<NumberRow> device_series;
};

// flows, pressures and profile pictures of one run, and a picture of each device's state.
Script RunScript(const RunData& data, PictureFormat format);

// The highest valve-inlet pressure (a network's: of any element) against the first axis of the
// sweep (a parameter, a setting or a network's event field; the axes in the order the rows of
// SWEEP.csv run through them, the first outermost), one curve per value of the second, one panel
// per combination of the others, all panels on the same ranges. Scenarios that failed are left out;
// `left_out` receives their folders. Throws console::Error (naming the file) when nothing varies,
// the first varied column is not a number, or no scenario ran.
Script SweepScript(const SweepTable& table, const std::string& sweep_file, PictureFormat format,
                   std::vector<std::string>& left_out);

}  // namespace tools
