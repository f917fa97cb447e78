// Writing the gnuplot scripts.
#include "tools/plot_script.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <map>

#include "console/error.h"
#include "console/message_catalog.h"
#include "model/constants.h"
#include "tools/column_labels.h"
#include "tools/plot_commands.h"
#include "tools/plot_devices.h"
#include "tools/texts.h"

namespace tools {

using console::Localized;
using console::LocalizedFormat;
using console::LocalizedFormatString;
namespace {

std::string Preamble(PictureFormat format, const std::string& source, const char* script_name,
                     int width = kPictureWidth, int height = kPictureHeight) {
  return "# Written by pipesurge-plot from " + source +
         ", whose numbers it holds below.\n"
         "# Edit it and run it again from this folder: gnuplot " +
         script_name +
         "\n"
         "if (!exists('part')) part = ''\n"
         "set encoding utf8\n" +
         Terminal(format, width, height) +
         "set grid back lt 1 lc rgb '#b8b8b8' lw 1\n"
         "set key top left box opaque Left reverse\n\n";
}

std::vector<double> Column(const std::vector<NumberRow>& rows, std::initializer_list<int> columns) {
  std::vector<double> values;
  for (const NumberRow& row : rows) {
    for (int column : columns) values.push_back(row[column].value);
  }
  return values;
}

std::string Line(const std::string& block, const std::string& columns, const std::string& title,
                 const std::string& colour) {
  return "$" + block + " using " + columns + " with lines lw 2 lc rgb '" + colour + "' title " +
         GnuplotString(title);
}

std::string Printed(const char* format, double value) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

std::string Printed2(const char* format, double first, double second) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, first, second);
  return buffer;
}

// The envelope against chainage: the pipe's elevation, the highest and lowest grade lines (or
// pressures), the vapour line and the rating line, the segments whose node reached the floor
// shaded from the bottom of the picture to its top.
void EnvelopeByChainage(const RunData& data, Script& script, const std::string& extension) {
  const std::vector<NumberRow>& envelope = *data.envelope;
  std::string& s = script.text;
  const double floor_kpa = pipesurge::kLeastNodePressure / 1000.0;
  // A pressure as a head above the pipe's axis, m, where the density is known.
  const bool heads = !data.pressures && data.density;
  const double metres_per_pa = heads ? 1 / (*data.density * pipesurge::kGravity) : 0;
  std::vector<double> ys;
  if (heads) {
    for (double v : Column(envelope, {8, 9, 10})) ys.push_back(v);
    for (const NumberRow& row : envelope) {
      ys.push_back(row[8].value + pipesurge::kLeastNodePressure * metres_per_pa);
      if (data.rating) ys.push_back(row[8].value + *data.rating * metres_per_pa);
    }
  } else {
    ys = Column(envelope, {1, 3});
    ys.push_back(floor_kpa);
    if (data.rating) ys.push_back(*data.rating / 1000);
  }
  const double low = *std::min_element(ys.begin(), ys.end());
  const double high = *std::max_element(ys.begin(), ys.end());
  const double pad = high > low ? (high - low) * 0.06 : 1.0;

  script.pictures.push_back("profile." + extension);
  script.titles.push_back(
      Localized(heads ? texts::kEnvelopeHeadsTitle : texts::kEnvelopePressuresTitle));
  s += Output(script.pictures.back());
  s += "set title " + GnuplotString(script.titles.back()) + "\n";
  s += "set xlabel " + GnuplotString(Localized(texts::kChainageAxis)) + "\n";
  s += "set ylabel " + GnuplotString(Localized(heads ? texts::kHeadAxis : texts::kPressureAxis)) +
       "\n";
  s += "set xrange [0:" + envelope.back()[7].text + "]\n";
  s += "set yrange [" + Format(low - pad) + ":" + Format(high + pad) + "]\n";
  s += "set key below\nset bmargin 7\n";
  std::vector<std::string> plots;
  std::vector<std::string> curves;
  if (!data.floor_nodes.empty()) {
    // Each run of neighbouring nodes one band: segment i spans chainage i-1 to i.
    std::vector<std::vector<std::string>> band;
    const std::vector<int>& nodes = data.floor_nodes;
    for (size_t k = 0; k < nodes.size();) {
      size_t last = k;
      while (last + 1 < nodes.size() && nodes[last + 1] == nodes[last] + 1) ++last;
      if (nodes[k] < 1 || nodes[last] > static_cast<int>(envelope.size())) break;
      const std::string from = nodes[k] == 1 ? "0" : envelope[nodes[k] - 2][7].text;
      if (!band.empty()) band.push_back({});
      band.push_back({from, Format(low - pad), Format(high + pad)});
      band.push_back({envelope[nodes[last] - 1][7].text, Format(low - pad), Format(high + pad)});
      k = last + 1;
    }
    s += Block("floor", band);
    curves.push_back(Printed(LocalizedFormatString(texts::kFloorShade), floor_kpa));
    plots.push_back("$floor using 1:2:3 with filledcurves fc rgb '#f4b6b6' fs solid 0.5 title " +
                    GnuplotString(curves.back()));
  }
  const std::string vapour_text = Printed(LocalizedFormatString(texts::kVapourLine), floor_kpa);
  const std::string rating_text =
      data.rating ? Printed(LocalizedFormatString(texts::kRatingLine), *data.rating / 1000) : "";
  const std::string vapour = GnuplotString(vapour_text);
  const std::string rating = GnuplotString(rating_text);
  if (heads) {
    curves.insert(curves.end(), {Localized(texts::kElevation), Localized(texts::kHeadMax),
                                 Localized(texts::kHeadMin), vapour_text});
    if (data.rating) curves.push_back(rating_text);
    const std::string per_pa = Format(metres_per_pa);
    plots.push_back("$envelope using 8:9 with lines lw 2 lc rgb '#7a5230' title " +
                    GnuplotString(Localized(texts::kElevation)));
    plots.push_back("$envelope using 8:10 with lines lw 2 lc rgb '#c00000' title " +
                    GnuplotString(Localized(texts::kHeadMax)));
    plots.push_back("$envelope using 8:11 with lines lw 2 lc rgb '#1f5fa8' title " +
                    GnuplotString(Localized(texts::kHeadMin)));
    plots.push_back("$envelope using 8:($9 + " + Format(pipesurge::kLeastNodePressure) + " * " +
                    per_pa + ") with lines dashtype 2 lw 1.5 lc rgb '#7a3fa0' title " + vapour);
    if (data.rating) {
      plots.push_back("$envelope using 8:($9 + " + Format(*data.rating) + " * " + per_pa +
                      ") with lines dashtype 4 lw 1.5 lc rgb '#d06000' title " + rating);
    }
  } else {
    curves.insert(curves.end(),
                  {Localized(texts::kPressureMax), Localized(texts::kPressureMin), vapour_text});
    if (data.rating) curves.push_back(rating_text);
    plots.push_back("$envelope using 8:2 with lines lw 2 lc rgb '#c00000' title " +
                    GnuplotString(Localized(texts::kPressureMax)));
    plots.push_back("$envelope using 8:4 with lines lw 2 lc rgb '#1f5fa8' title " +
                    GnuplotString(Localized(texts::kPressureMin)));
    plots.push_back(Format(floor_kpa) + " with lines dashtype 2 lw 1.5 lc rgb '#7a3fa0' title " +
                    vapour);
    if (data.rating) {
      plots.push_back(Format(*data.rating / 1000) +
                      " with lines dashtype 4 lw 1.5 lc rgb '#d06000' title " + rating);
    }
  }
  const DeviceMarks marks = MarkDevices(data.devices);
  if (!marks.plot.empty()) {
    s += marks.set;
    plots.push_back(marks.plot);
    curves.push_back(marks.title);
  }
  s += "plot ";
  for (size_t i = 0; i < plots.size(); ++i) s += (i ? ", \\\n     " : "") + plots[i];
  s += "\nset output\n" + marks.unset;
  script.curves.push_back({curves});
}

}  // namespace

const char* Extension(PictureFormat format) {
  switch (format) {
    case PictureFormat::kPng:
      return "png";
    case PictureFormat::kSvg:
      return "svg";
    case PictureFormat::kPdf:
      return "pdf";
  }
  return "";
}

std::string GnuplotString(const std::string& text) {
  if (text.find_first_of("\r\n") != std::string::npos) {
    throw console::Error(console::LocalizedFormat(
        "a text with a line break cannot be passed to gnuplot: «%s»", text.c_str()));
  }
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') quoted += '\'';
    quoted += c;
  }
  return quoted + "'";
}

Script RunScript(const RunData& data, PictureFormat format) {
  const std::string extension = Extension(format);
  const int segments = static_cast<int>(data.rezult.size());
  // The middle segment as the solver picks it: N / 2, a half to the even neighbour.
  const int middle = static_cast<int>(std::nearbyint(segments / 2.0));
  const std::string first = "1";
  const std::string mid = std::to_string(middle);
  const std::string last = std::to_string(segments);

  Script script;
  std::string& s = script.text;
  s = Preamble(
      format, data.envelope ? "REZULT.BAS, AUDAR.BAS and ENVELOPE.csv" : "REZULT.BAS and AUDAR.BAS",
      kRunScriptName);
  s += Block("audar", Texts(data.audar));
  std::vector<std::vector<std::string>> profile = {{"0", data.rezult[0][2].text}};
  for (const NumberRow& row : data.rezult) profile.push_back({row[0].text, row[3].text});
  s += Block("profile", profile);
  if (data.envelope) s += Block("envelope", Texts(*data.envelope));

  s += "set xlabel " + GnuplotString(Localized("Time, s")) + "\n";
  s += "set autoscale xfix\n";
  if (data.closing_time) {
    s += "closing = " + Format(*data.closing_time) + "\n";
    s += "set arrow 1 from closing, graph 0 to closing, graph 1 nohead dashtype 2 lw 1.5 "
         "lc rgb '#b00000'\n";
    if (data.stroke > 0) {
      s += "shut = " + Format(*data.closing_time + data.stroke) + "\n";
      s += "set arrow 2 from shut, graph 0 to shut, graph 1 nohead dashtype 2 lw 1.5 "
           "lc rgb '#b00000'\n";
    }
  }
  // The closing line is named in the key, where no curve can hide the name.
  std::string closing_entry;
  std::vector<std::string> closing_curve;
  if (data.closing_time) {
    closing_curve.push_back(
        data.stroke > 0 ? Printed2(LocalizedFormatString(texts::kStrokeEntry), *data.closing_time,
                                   *data.closing_time + data.stroke)
                        : Printed(LocalizedFormatString(texts::kClosingEntry), *data.closing_time));
    closing_entry =
        ", \\\n     NaN with lines dashtype 2 lw 1.5 lc rgb '#b00000' title sprintf(" +
        (data.stroke > 0
             ? GnuplotString(LocalizedFormatString(texts::kStrokeEntry)) + ", closing, shut)"
             : GnuplotString(LocalizedFormatString(texts::kClosingEntry)) + ", closing)");
  }
  s += "\n# Flows.\n";
  script.pictures.push_back("flows." + extension);
  script.titles.push_back(Localized("Flows at the inlet, the middle and the end of the pipeline"));
  s += Output(script.pictures.back());
  s += "set title " + GnuplotString(script.titles.back()) + "\n";
  s += "set ylabel " + GnuplotString(Localized("Flow, l/s")) + "\n";
  s += Range("y", Column(data.audar, {1, 2, 3}), 0.06);
  std::vector<std::string> flows = {
      LocalizedFormat("Q1: segment %s", first.c_str()),
      LocalizedFormat("Q2: segment %s", mid.c_str()),
      LocalizedFormat("Q3: segment %s (with the valve)", last.c_str())};
  s += "plot " + Line("audar", "1:2", flows[0], "#1f5fa8") + ", \\\n     " +
       Line("audar", "1:3", flows[1], "#2a9d3a") + ", \\\n     " +
       Line("audar", "1:4", flows[2], "#d06000") + closing_entry + "\n";
  flows.insert(flows.end(), closing_curve.begin(), closing_curve.end());
  script.curves.push_back({flows});

  s += "\n# Pressures.\n";
  script.pictures.push_back("pressures." + extension);
  script.titles.push_back(
      Localized("Pressures at the inlet, the middle and the end of the pipeline"));
  s += Output(script.pictures.back());
  s += "set title " + GnuplotString(script.titles.back()) + "\n";
  s += "set ylabel " + GnuplotString(Localized(texts::kPressureAxis)) + "\n";
  s += Range("y", Column(data.audar, {4, 5, 6}), 0.06);
  std::vector<std::string> pressures_curves = {
      LocalizedFormat("P1: outlet of segment %s", first.c_str()),
      LocalizedFormat("P2: outlet of segment %s", mid.c_str()),
      LocalizedFormat("P3: inlet of segment %s (in front of the valve)", last.c_str())};
  s += "plot " + Line("audar", "1:5", pressures_curves[0], "#1f5fa8") + ", \\\n     " +
       Line("audar", "1:6", pressures_curves[1], "#2a9d3a") + ", \\\n     " +
       Line("audar", "1:7", pressures_curves[2], "#d06000") + closing_entry + "\n";
  pressures_curves.insert(pressures_curves.end(), closing_curve.begin(), closing_curve.end());
  script.curves.push_back({pressures_curves});
  if (data.closing_time) s += "unset arrow 1\nunset arrow 2\n";

  if (data.envelope && data.envelope->front().size() >= kEnvelopeByChainageColumns) {
    s += "\n# The envelope along the pipeline.\n";
    EnvelopeByChainage(data, script, extension);
    AddDevicePictures(data, script, extension);
    return script;
  }
  s += "\n# Pressure along the pipeline.\n";
  script.pictures.push_back("profile." + extension);
  script.titles.push_back(Localized("Pressure along the pipeline at the end of the run"));
  s += Output(script.pictures.back());
  s += "set title " + GnuplotString(script.titles.back()) + "\n";
  s += "set xlabel " +
       GnuplotString(Localized(
           "Node: 0 — inlet of segment 1, i — outlet of segment i, the last — behind the valve")) +
       "\n";
  s += "set ylabel " + GnuplotString(Localized(texts::kPressureAxis)) + "\n";
  s += "set xrange [0:" + last + "]\n";
  std::vector<double> pressures = {data.rezult[0][2].value};
  for (const NumberRow& row : data.rezult) pressures.push_back(row[3].value);
  if (data.envelope) {
    for (double p : Column(*data.envelope, {1, 3})) pressures.push_back(p);
  }
  s += Range("y", pressures, 0.06);
  // Below the plot, where it hides no data; gnuplot leaves too little room for it under the
  // axis label by itself.
  s += "set key below\nset bmargin 5\n";
  s += "plot ";
  std::vector<std::string> profile_curves;
  if (data.envelope) {
    profile_curves = {Localized("envelope: the lowest and the highest of the run"),
                      Localized(texts::kPressureMax), Localized(texts::kPressureMin)};
    s += "$envelope using 1:4:2 with filledcurves fc rgb '#c9d9ef' fs solid 1.0 title " +
         GnuplotString(profile_curves[0]) + ", \\\n     " +
         "$envelope using 1:2 with lines lw 1 lc rgb '#6f8fbf' notitle, \\\n     " +
         "$envelope using 1:4 with lines lw 1 lc rgb '#6f8fbf' notitle, \\\n     ";
  }
  profile_curves.push_back(Localized("at the end of the run"));
  s += "$profile using 1:2 with linespoints lw 2 pt 7 ps 0.5 lc rgb '#1f3f78' title " +
       GnuplotString(profile_curves.back()) + "\n";
  s += "set output\n";
  script.curves.push_back({profile_curves});
  return script;
}

namespace {

// Two inputs are the same when they are the same number, or the same word.
bool SameInput(const SweepInput& a, const SweepInput& b) {
  if (a.value && b.value) return *a.value == *b.value;
  return a.text == b.text;
}

// Numbers in order of their values before words in order of their texts.
bool InputBefore(const SweepInput& a, const SweepInput& b) {
  if (a.value && b.value) return *a.value < *b.value;
  if (a.value || b.value) return a.value.has_value();
  return a.text < b.text;
}

// The inputs of a scenario at those columns, as a key that orders curves and panels.
std::vector<SweepInput> InputsAt(const SweepRow& row, const std::vector<size_t>& columns) {
  std::vector<SweepInput> inputs;
  for (size_t c : columns) inputs.push_back(row.inputs[c]);
  return inputs;
}

struct InputsBefore {
  bool operator()(const std::vector<SweepInput>& a, const std::vector<SweepInput>& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), InputBefore);
  }
};

// "closure shape m = 3", "valve stroke = 5 s".
std::string InputsTitle(const std::vector<std::string>& columns, const std::vector<size_t>& at,
                        const std::vector<SweepInput>& inputs) {
  std::string title;
  for (size_t k = 0; k < at.size(); ++k) {
    const ColumnLabel label = LabelOf(columns[at[k]]);
    title += (k ? ", " : "") + label.name + " = " + inputs[k].text;
    if (!label.unit.empty()) title += " " + label.unit;
  }
  return title;
}

}  // namespace

Script SweepScript(const SweepTable& table, const std::string& sweep_file, PictureFormat format,
                   std::vector<std::string>& left_out) {
  std::vector<const SweepRow*> known;
  for (const SweepRow& row : table.rows) {
    if (row.inputs_known) {
      known.push_back(&row);
    } else {
      left_out.push_back(row.folder);
    }
  }
  if (known.empty()) {
    throw console::Error(LocalizedFormat("%s: no scenario has a result, there is nothing to draw",
                                         sweep_file.c_str()));
  }
  // The varied columns in the order of the sweep's axes: SWEEP.csv runs through its grid with
  // the first axis outermost, so that the column whose value changes least often from a row to
  // the next.
  std::vector<std::pair<int, size_t>> changes_and_columns;
  for (size_t c = 0; c < table.input_columns.size(); ++c) {
    int changes = 0;
    bool varies = false;
    for (size_t r = 0; r < known.size(); ++r) {
      varies = varies || !SameInput(known[r]->inputs[c], known[0]->inputs[c]);
      if (r > 0 && !SameInput(known[r]->inputs[c], known[r - 1]->inputs[c])) ++changes;
    }
    if (varies) changes_and_columns.push_back({changes, c});
  }
  std::sort(changes_and_columns.begin(), changes_and_columns.end());
  std::vector<size_t> varying;
  for (const auto& [changes, column] : changes_and_columns) varying.push_back(column);
  if (varying.empty()) {
    throw console::Error(
        LocalizedFormat("%s: every scenario has the same parameters, there is nothing to draw",
                        sweep_file.c_str()));
  }
  // The first axis runs along the picture's, the second numbers the curves, the rest the panels.
  const size_t x = varying[0];
  const std::vector<size_t> curve_columns(varying.begin() + 1,
                                          varying.begin() + std::min<size_t>(2, varying.size()));
  const std::vector<size_t> panel_columns(varying.begin() + std::min<size_t>(2, varying.size()),
                                          varying.end());
  for (const SweepRow* row : known) {
    if (!row->inputs[x].value) {
      throw console::Error(LocalizedFormat(
          "%s: line %d: %s varies but «%s» is not a number, it cannot run along an axis",
          sweep_file.c_str(), row->row, table.input_columns[x].c_str(),
          console::PrintableText(row->inputs[x].text).c_str()));
    }
  }

  using Key = std::vector<SweepInput>;
  std::map<Key, std::map<Key, std::vector<const SweepRow*>, InputsBefore>, InputsBefore> panels;
  for (const SweepRow* row : known) {
    if (!row->peak) {
      left_out.push_back(row->folder);
      continue;
    }
    panels[InputsAt(*row, panel_columns)][InputsAt(*row, curve_columns)].push_back(row);
  }
  if (panels.empty()) {
    throw console::Error(LocalizedFormat("%s: no scenario has a result, there is nothing to draw",
                                         sweep_file.c_str()));
  }

  const int panel_count = static_cast<int>(panels.size());
  const int layout_columns =
      static_cast<int>(std::ceil(std::sqrt(static_cast<double>(panel_count))));
  const int layout_rows = (panel_count + layout_columns - 1) / layout_columns;
  Script script;
  std::string& s = script.text;
  s = Preamble(format, "SWEEP.csv", kSweepScriptName, panel_count == 1 ? kPictureWidth : 1400,
               panel_count == 1 ? kPictureHeight : std::max(kPictureHeight, 420 * layout_rows));
  const char* colours[] = {"#1f5fa8", "#d06000", "#2a9d3a", "#b00000", "#7a3fa0", "#6b6b6b"};
  std::string plots_of_panels;
  std::vector<std::vector<std::string>> curve_titles;
  int panel_index = 0;
  for (auto& [panel, curves] : panels) {
    ++panel_index;
    std::vector<std::string> plots;
    std::vector<std::string> titles;
    int curve_index = 0;
    for (auto& [curve, members] : curves) {
      std::sort(members.begin(), members.end(), [x](const SweepRow* a, const SweepRow* b) {
        return *a->inputs[x].value < *b->inputs[x].value;
      });
      std::vector<std::vector<std::string>> points;
      for (const SweepRow* row : members) points.push_back({row->inputs[x].text, row->peak->text});
      const std::string block =
          "curve" + std::to_string(panel_index) + "_" + std::to_string(++curve_index);
      s += Block(block, points);
      std::string title = InputsTitle(table.input_columns, curve_columns, curve);
      std::string described = table.network
                                  ? LocalizedFormat("highest pressure in the network against %s",
                                                    LabelOf(table.input_columns[x]).name.c_str())
                                  : LocalizedFormat("highest pressure P3 against %s",
                                                    LabelOf(table.input_columns[x]).name.c_str());
      if (!title.empty()) described += " (" + title + ")";
      titles.push_back(described);
      plots.push_back("$" + block + " using 1:2 with linespoints lw 2 pt 7 ps 1 lc rgb '" +
                      colours[(curve_index - 1) % 6] + "' " +
                      (title.empty() ? "notitle" : "title " + GnuplotString(title)));
    }
    if (panel_count > 1) {
      plots_of_panels += "set title " +
                         GnuplotString(InputsTitle(table.input_columns, panel_columns, panel)) +
                         "\n";
    }
    plots_of_panels += "plot ";
    for (size_t i = 0; i < plots.size(); ++i)
      plots_of_panels += (i ? ", \\\n     " : "") + plots[i];
    plots_of_panels += "\n";
    curve_titles.push_back(std::move(titles));
  }
  script.pictures.push_back(std::string("sweep.") + Extension(format));
  const std::string picture_title =
      table.network
          ? Localized("Highest pressure of any element of the network in the run")
          : Localized(
                "Highest pressure in front of the valve (inlet of the last segment) in the run");
  script.titles.push_back(picture_title);
  script.curves.push_back(std::move(curve_titles));
  s += Output(script.pictures.back());
  if (panel_count > 1) {
    s += "set multiplot layout " + std::to_string(layout_rows) + "," +
         std::to_string(layout_columns) + " title " + GnuplotString(picture_title) + "\n";
  } else {
    s += "set title " + GnuplotString(picture_title) + "\n";
  }
  s += "set xlabel " + GnuplotString(NameWithUnit(LabelOf(table.input_columns[x]))) + "\n";
  s += "set ylabel " + GnuplotString(Localized(texts::kPressureAxis)) + "\n";
  std::vector<double> xs;
  std::vector<double> ys;
  for (const SweepRow* row : known) {
    xs.push_back(*row->inputs[x].value);
    if (row->peak) ys.push_back(row->peak->value);
  }
  // The same ranges in every panel, so that panels compare at a glance.
  s += Range("x", xs, 0.05);
  s += Range("y", ys, 0.08);
  s += "set key outside right top vertical box opaque\n";
  s += plots_of_panels;
  if (panel_count > 1) s += "unset multiplot\n";
  s += "set output\n";
  return script;
}

}  // namespace tools
