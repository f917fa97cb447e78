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
#include "tools/texts.h"

namespace tools {

using console::Localized;
using console::LocalizedFormat;
using console::LocalizedFormatString;
namespace {

std::string Format(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.10g", value);
  return buffer;
}

std::string Preamble(PictureFormat format, const std::string& source, const char* script_name) {
  std::string terminal;
  const std::string size = std::to_string(kPictureWidth) + "," + std::to_string(kPictureHeight);
  switch (format) {
    case PictureFormat::kPng:
      terminal = "pngcairo size " + size + " font 'Sans,11' noenhanced";
      break;
    case PictureFormat::kSvg:
      terminal = "svg size " + size + " dynamic font 'Sans,11' noenhanced";
      break;
    case PictureFormat::kPdf:
      terminal = "pdfcairo size 25cm,15cm font 'Sans,11' noenhanced";
      break;
  }
  return "# Written by pipesurge-plot from " + source +
         ", whose numbers it holds below.\n"
         "# Edit it and run it again from this folder: gnuplot " +
         script_name +
         "\n"
         "if (!exists('part')) part = ''\n"
         "set encoding utf8\n"
         "set terminal " +
         terminal +
         "\n"
         "set grid back lt 1 lc rgb '#b8b8b8' lw 1\n"
         "set key top left box opaque Left reverse\n\n";
}

// A datablock: one line per row, the numbers as they stood in the files.
std::string Block(const std::string& name, const std::vector<std::vector<std::string>>& rows) {
  std::string block = "$" + name + " << EOD\n";
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) block += (i ? " " : "") + row[i];
    block += "\n";
  }
  return block + "EOD\n\n";
}

std::vector<std::vector<std::string>> Texts(const std::vector<NumberRow>& rows) {
  std::vector<std::vector<std::string>> texts;
  for (const NumberRow& row : rows) {
    std::vector<std::string> line;
    for (const Number& number : row) line.push_back(number.text);
    texts.push_back(std::move(line));
  }
  return texts;
}

// The range of the values with a margin on both sides, so that no curve runs along the border
// and the key has room: gnuplot's own autoscale stops at the data or the next tic.
std::string Range(const char* axis, const std::vector<double>& values, double margin) {
  double low = *std::min_element(values.begin(), values.end());
  double high = *std::max_element(values.begin(), values.end());
  const double pad = high > low ? (high - low) * margin : std::max(std::fabs(low) * 0.1, 1.0);
  return std::string("set ") + axis + "range [" + Format(low - pad) + ":" + Format(high + pad) +
         "]\n";
}

std::vector<double> Column(const std::vector<NumberRow>& rows, std::initializer_list<int> columns) {
  std::vector<double> values;
  for (const NumberRow& row : rows) {
    for (int column : columns) values.push_back(row[column].value);
  }
  return values;
}

std::string Output(const std::string& picture) {
  return "set output " + GnuplotString(picture) + ".part\n";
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
  s += Output(script.pictures.back());
  s += "set title " +
       GnuplotString(
           Localized(heads ? texts::kEnvelopeHeadsTitle : texts::kEnvelopePressuresTitle)) +
       "\n";
  s += "set xlabel " + GnuplotString(Localized(texts::kChainageAxis)) + "\n";
  s += "set ylabel " + GnuplotString(Localized(heads ? texts::kHeadAxis : texts::kPressureAxis)) +
       "\n";
  s += "set xrange [0:" + envelope.back()[7].text + "]\n";
  s += "set yrange [" + Format(low - pad) + ":" + Format(high + pad) + "]\n";
  s += "set key below\nset bmargin 7\n";
  std::vector<std::string> plots;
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
    plots.push_back("$floor using 1:2:3 with filledcurves fc rgb '#f4b6b6' fs solid 0.5 title " +
                    GnuplotString(Printed(LocalizedFormatString(texts::kFloorShade), floor_kpa)));
  }
  const std::string vapour =
      GnuplotString(Printed(LocalizedFormatString(texts::kVapourLine), floor_kpa));
  const std::string rating =
      data.rating
          ? GnuplotString(Printed(LocalizedFormatString(texts::kRatingLine), *data.rating / 1000))
          : "";
  if (heads) {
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
  s += "plot ";
  for (size_t i = 0; i < plots.size(); ++i) s += (i ? ", \\\n     " : "") + plots[i];
  s += "\nset output\n";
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
  if (data.closing_time) {
    closing_entry =
        ", \\\n     NaN with lines dashtype 2 lw 1.5 lc rgb '#b00000' title sprintf(" +
        (data.stroke > 0
             ? GnuplotString(LocalizedFormatString(texts::kStrokeEntry)) + ", closing, shut)"
             : GnuplotString(LocalizedFormatString("valve closing, %g s")) + ", closing)");
  }
  s += "\n# Flows.\n";
  script.pictures.push_back("flows." + extension);
  s += Output(script.pictures.back());
  s += "set title " +
       GnuplotString(Localized("Flows at the inlet, the middle and the end of the pipeline")) +
       "\n";
  s += "set ylabel " + GnuplotString(Localized("Flow, l/s")) + "\n";
  s += Range("y", Column(data.audar, {1, 2, 3}), 0.06);
  s += "plot " + Line("audar", "1:2", LocalizedFormat("Q1: segment %s", first.c_str()), "#1f5fa8") +
       ", \\\n     " +
       Line("audar", "1:3", LocalizedFormat("Q2: segment %s", mid.c_str()), "#2a9d3a") +
       ", \\\n     " +
       Line("audar", "1:4", LocalizedFormat("Q3: segment %s (with the valve)", last.c_str()),
            "#d06000") +
       closing_entry + "\n";

  s += "\n# Pressures.\n";
  script.pictures.push_back("pressures." + extension);
  s += Output(script.pictures.back());
  s += "set title " +
       GnuplotString(Localized("Pressures at the inlet, the middle and the end of the pipeline")) +
       "\n";
  s += "set ylabel " + GnuplotString(Localized(texts::kPressureAxis)) + "\n";
  s += Range("y", Column(data.audar, {4, 5, 6}), 0.06);
  s += "plot " +
       Line("audar", "1:5", LocalizedFormat("P1: outlet of segment %s", first.c_str()), "#1f5fa8") +
       ", \\\n     " +
       Line("audar", "1:6", LocalizedFormat("P2: outlet of segment %s", mid.c_str()), "#2a9d3a") +
       ", \\\n     " +
       Line("audar", "1:7",
            LocalizedFormat("P3: inlet of segment %s (in front of the valve)", last.c_str()),
            "#d06000") +
       closing_entry + "\n";
  if (data.closing_time) s += "unset arrow 1\nunset arrow 2\n";

  if (data.envelope && data.envelope->front().size() >= kEnvelopeByChainageColumns) {
    s += "\n# The envelope along the pipeline.\n";
    EnvelopeByChainage(data, script, extension);
    return script;
  }
  s += "\n# Pressure along the pipeline.\n";
  script.pictures.push_back("profile." + extension);
  s += Output(script.pictures.back());
  s += "set title " +
       GnuplotString(Localized("Pressure along the pipeline at the end of the run")) + "\n";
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
  if (data.envelope) {
    s += "$envelope using 1:4:2 with filledcurves fc rgb '#c9d9ef' fs solid 1.0 title " +
         GnuplotString(Localized("envelope: the lowest and the highest of the run")) +
         ", \\\n     " + "$envelope using 1:2 with lines lw 1 lc rgb '#6f8fbf' notitle, \\\n     " +
         "$envelope using 1:4 with lines lw 1 lc rgb '#6f8fbf' notitle, \\\n     ";
  }
  s += "$profile using 1:2 with linespoints lw 2 pt 7 ps 0.5 lc rgb '#1f3f78' title " +
       GnuplotString(Localized("at the end of the run")) + "\n";
  s += "set output\n";
  return script;
}

Script SweepScript(const std::vector<SweepRow>& rows, const std::string& sweep_file,
                   PictureFormat format, std::vector<std::string>& left_out) {
  std::vector<const SweepRow*> known;
  for (const SweepRow& row : rows) {
    if (row.parameters_known) {
      known.push_back(&row);
    } else {
      left_out.push_back(row.folder);
    }
  }
  if (known.empty()) {
    throw console::Error(LocalizedFormat("%s: no scenario has a result, there is nothing to draw",
                                         sweep_file.c_str()));
  }
  std::vector<int> varying;
  for (int p = 0; p < driver::kParameterCount; ++p) {
    for (const SweepRow* row : known) {
      if (row->parameters[p].value != known[0]->parameters[p].value) {
        varying.push_back(p);
        break;
      }
    }
  }
  if (varying.empty()) {
    throw console::Error(
        LocalizedFormat("%s: every scenario has the same parameters, there is nothing to draw",
                        sweep_file.c_str()));
  }
  if (varying.size() > 2) {
    std::string names;
    for (int p : varying)
      names += std::string(names.empty() ? "" : ", ") + driver::kParameters[p].csv_column;
    throw console::Error(LocalizedFormat(
        "%s: more than two parameters vary (%s); the picture is drawn against one or two",
        sweep_file.c_str(), names.c_str()));
  }
  auto distinct = [&known](int p) {
    std::vector<double> values;
    for (const SweepRow* row : known) values.push_back(row->parameters[p].value);
    std::sort(values.begin(), values.end());
    return static_cast<size_t>(std::unique(values.begin(), values.end()) - values.begin());
  };
  // The parameter with more values runs along the axis; the other, if any, numbers the curves.
  int x = varying[0];
  std::optional<int> curve_parameter;
  if (varying.size() == 2) {
    x = distinct(varying[1]) > distinct(varying[0]) ? varying[1] : varying[0];
    curve_parameter = x == varying[0] ? varying[1] : varying[0];
  }

  std::map<double, std::vector<const SweepRow*>> curves;
  for (const SweepRow* row : known) {
    if (!row->p3_max) {
      left_out.push_back(row->folder);
      continue;
    }
    curves[curve_parameter ? row->parameters[*curve_parameter].value : 0].push_back(row);
  }
  if (curves.empty()) {
    throw console::Error(LocalizedFormat("%s: no scenario has a result, there is nothing to draw",
                                         sweep_file.c_str()));
  }

  Script script;
  std::string& s = script.text;
  s = Preamble(format, "SWEEP.csv", kSweepScriptName);
  std::vector<std::string> plots;
  const char* colours[] = {"#1f5fa8", "#d06000", "#2a9d3a", "#b00000", "#7a3fa0", "#6b6b6b"};
  int index = 0;
  for (auto& [value, members] : curves) {
    std::sort(members.begin(), members.end(), [x](const SweepRow* a, const SweepRow* b) {
      return a->parameters[x].value < b->parameters[x].value;
    });
    std::vector<std::vector<std::string>> points;
    for (const SweepRow* row : members)
      points.push_back({row->parameters[x].text, row->p3_max->text});
    const std::string block = "curve" + std::to_string(++index);
    s += Block(block, points);
    std::string title = "notitle";
    if (curve_parameter) {
      const driver::ParameterRow& p = driver::kParameters[*curve_parameter];
      title = "title " + GnuplotString(std::string(Localized(p.tool_name)) + " = " +
                                       members.front()->parameters[*curve_parameter].text + " " +
                                       Localized(p.tool_unit));
    }
    plots.push_back("$" + block + " using 1:2 with linespoints lw 2 pt 7 ps 1 lc rgb '" +
                    colours[(index - 1) % 6] + "' " + title);
  }
  script.pictures.push_back(std::string("sweep.") + Extension(format));
  s += Output(script.pictures.back());
  s += "set title " +
       GnuplotString(Localized(
           "Highest pressure in front of the valve (inlet of the last segment) in the run")) +
       "\n";
  s += "set xlabel " +
       GnuplotString(std::string(Localized(driver::kParameters[x].tool_name)) + ", " +
                     Localized(driver::kParameters[x].tool_unit)) +
       "\n";
  s += "set ylabel " + GnuplotString(Localized(texts::kPressureAxis)) + "\n";
  std::vector<double> xs;
  std::vector<double> ys;
  for (const SweepRow* row : known) {
    xs.push_back(row->parameters[x].value);
    if (row->p3_max) ys.push_back(row->p3_max->value);
  }
  s += Range("x", xs, 0.05);
  s += Range("y", ys, 0.08);
  s += "set key below\nset bmargin " + std::to_string(4 + (plots.size() + 1) / 2) + "\n";
  s += "plot ";
  for (size_t i = 0; i < plots.size(); ++i) s += (i ? ", \\\n     " : "") + plots[i];
  s += "\nset output\n";
  return script;
}

}  // namespace tools
