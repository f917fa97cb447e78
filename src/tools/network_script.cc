// Writing a network run's gnuplot script.
#include "tools/network_script.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "console/message_catalog.h"
#include "model/constants.h"
#include "tools/plot_commands.h"
#include "tools/texts.h"

namespace tools {
namespace {

using console::Localized;
using console::LocalizedFormat;

constexpr const char* kMapTitle =
    console::Translatable("Network map: each link coloured by its highest pressure in the run");
constexpr const char* kExtremesTitle = console::Translatable(
    "The highest and the lowest pressure of each element, in order of the highest");

struct Point {
  double x = 0, y = 0;
};

std::string Format(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.10g", value);
  return buffer;
}

std::string Kpa(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", value);
  return buffer;
}

std::optional<Point> Where(const NetworkNode& node) {
  if (!node.x || !node.y) return std::nullopt;
  return Point{*node.x, *node.y};
}

// The link's line from its start through its vertices to its end; none when an end has no
// coordinates.
std::optional<std::vector<Point>> PathOf(const NetworkRun& run, const NetworkLink& link) {
  const std::optional<Point> from = Where(*run.Node(link.from));
  const std::optional<Point> to = Where(*run.Node(link.to));
  if (!from || !to) return std::nullopt;
  std::vector<Point> path = {*from};
  for (const auto& [x, y] : link.vertices) path.push_back({x, y});
  path.push_back(*to);
  return path;
}

// A part of the way along the line from its start.
Point Along(const std::vector<Point>& path, double part) {
  double length = 0;
  for (size_t i = 1; i < path.size(); ++i) {
    length += std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
  }
  double left = length * part;
  for (size_t i = 1; i < path.size(); ++i) {
    const double piece = std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
    if (piece >= left && piece > 0) {
      const double f = left / piece;
      return {path[i - 1].x + f * (path[i].x - path[i - 1].x),
              path[i - 1].y + f * (path[i].y - path[i - 1].y)};
    }
    left -= piece;
  }
  return path.back();
}

// Halfway along the line, where a link's mark and name go.
Point Middle(const std::vector<Point>& path) { return Along(path, 0.5); }

// Where an element stands on the map: a node's coordinates, the middle of a link's line.
std::optional<Point> PlaceOf(const NetworkRun& run, const std::string& id) {
  if (const NetworkNode* node = run.Node(id)) return Where(*node);
  if (const NetworkLink* link = run.Link(id)) {
    if (const auto path = PathOf(run, *link)) return Middle(*path);
  }
  return std::nullopt;
}

std::string Preamble() {
  return std::string(
             "# Written by pipesurge-plot from RUN.json and ENVELOPE.csv of a network run, whose "
             "numbers it holds below.\n"
             "# Edit it and run it again from this folder: gnuplot ") +
         kRunScriptName +
         "\n"
         "if (!exists('part')) part = ''\n"
         "set encoding utf8\n"
         // Names on an opaque ground, so that the links under them do not cross them out.
         "set style textbox opaque noborder\n";
}

struct Label {
  std::string text;
  Point at;
};

// The map's picture, in pixels: as wide as the others, the network drawn in a part of it as high
// as its shape needs within bounds; around it the title, the key below and the colour scale
// with its rating on the right.
constexpr int kMapWidth = 1000;
constexpr int kMapLeft = 30, kMapRight = 300, kMapTop = 60, kMapBottom = 130;
constexpr int kMapLeastHeight = 250, kMapMostHeight = 900;
// A label's text of the map's font in pixels: the width of a character, the line's height.
constexpr double kCharWidth = 6.5, kLabelHeight = 15;

// A label set where it covers no other: beside its point up and to the right, else in one of
// the other corners, further out if need be. A name that the map can do without is left out
// where it would cover another; the others go where they cover the fewest.
struct PlacedLabel {
  std::string text;
  Point anchor;  // in the map's units
  bool right;    // the text ends at the anchor
};

std::vector<PlacedLabel> PlaceLabels(const std::vector<Label>& needed,
                                     const std::vector<Label>& optional, double pixels_per_unit) {
  struct Box {
    double left, bottom, right, top;
  };
  struct Offset {
    double dx, dy;
    bool right;
  };
  constexpr Offset kOffsets[] = {{8, 9, false},  {8, -9, false},  {-8, 9, true},  {-8, -9, true},
                                 {8, 24, false}, {8, -24, false}, {-8, 24, true}, {-8, -24, true}};
  std::vector<Box> taken;
  std::vector<PlacedLabel> placed;
  const auto place = [&](const Label& label, bool may_leave_out) {
    size_t characters = 0;
    for (unsigned char c : label.text) characters += (c & 0xC0) != 0x80;
    const double width = characters * kCharWidth + 4;
    int best = 0, fewest = -1;
    Box best_box{};
    for (int k = 0; k < static_cast<int>(std::size(kOffsets)); ++k) {
      const Offset& o = kOffsets[k];
      const double x = label.at.x * pixels_per_unit + o.dx;
      const double y = label.at.y * pixels_per_unit + o.dy;
      const Box box{o.right ? x - width : x, y - kLabelHeight / 2, o.right ? x : x + width,
                    y + kLabelHeight / 2};
      int covered = 0;
      for (const Box& other : taken) {
        covered += box.left < other.right && other.left < box.right && box.bottom < other.top &&
                   other.bottom < box.top;
      }
      if (fewest < 0 || covered < fewest) {
        fewest = covered;
        best = k;
        best_box = box;
      }
      if (covered == 0) break;
    }
    if (fewest > 0 && may_leave_out) return;
    taken.push_back(best_box);
    const Offset& o = kOffsets[best];
    placed.push_back({label.text,
                      {label.at.x + o.dx / pixels_per_unit, label.at.y + o.dy / pixels_per_unit},
                      o.right});
  };
  for (const Label& label : needed) place(label, false);
  for (const Label& label : optional) place(label, true);
  return placed;
}

struct Marks {
  const char* block;
  const char* what;  // the key's entry, translatable
  const char* style;
  std::vector<Point> points;
};

std::string Block(const std::string& name, const std::vector<Point>& points) {
  std::string block = "$" + name + " << EOD\n";
  for (const Point& p : points) block += Format(p.x) + " " + Format(p.y) + "\n";
  return block + "EOD\n";
}

// The colour scale of the highest pressures: blue through green to yellow up to the rating,
// orange to dark red above it, so that a link over the rating stands out however close to it.
std::string Palette(double low, double high, std::optional<double> rating) {
  std::string s = "set cbrange [" + Format(low) + ":" + Format(high) + "]\n";
  std::vector<std::pair<double, const char*>> stops;
  if (!rating) {
    stops = {{low, "#1f5fa8"},
             {low + (high - low) / 2, "#2a9d3a"},
             {low + (high - low) * 0.75, "#e0c000"},
             {high, "#b00000"}};
  } else {
    if (*rating > low) {
      stops.insert(stops.end(),
                   {{low, "#1f5fa8"}, {(low + *rating) / 2, "#2a9d3a"}, {*rating, "#e0c000"}});
    }
    if (*rating < high) stops.insert(stops.end(), {{*rating, "#f07800"}, {high, "#600000"}});
  }
  s += "set palette defined (";
  for (size_t i = 0; i < stops.size(); ++i) {
    s += (i ? ", " : "") + Format(stops[i].first) + " '" + stops[i].second + "'";
  }
  s += ")\n";
  s += "set cblabel " + GnuplotString(Localized("Highest pressure of the link, kPa")) + "\n";
  if (rating) {
    // Short, beside the scale's numbers, so that the scale's label keeps its room.
    s += "set cbtics add (" + GnuplotString(LocalizedFormat("rating %s", Kpa(*rating).c_str())) +
         " " + Format(*rating) + ")\n";
  }
  return s;
}

void MapPicture(const NetworkRun& run, PictureFormat format, Script& script) {
  const std::string extension = Extension(format);
  std::string& s = script.text;
  std::string links = "$links << EOD\n";
  std::vector<Point> everything;
  size_t undrawn = 0;
  double low = INFINITY, high = -INFINITY;
  Marks pumps{"pumps", console::Translatable("pump"), "pt 7 ps 1.6 lc rgb '#000000'", {}};
  Marks valves{"valves", console::Translatable("valve"), "pt 13 ps 1.8 lc rgb '#404040'", {}};
  for (const NetworkLink& link : run.links) {
    const std::optional<std::vector<Point>> path = PathOf(run, link);
    if (!path) {
      ++undrawn;
      continue;
    }
    const Number& pressure = run.Envelope(link.id)->pressure_max;
    low = std::min(low, pressure.value);
    high = std::max(high, pressure.value);
    links += "# " + link.id + "\n";
    for (const Point& p : *path) {
      links += Format(p.x) + " " + Format(p.y) + " " + pressure.text + "\n";
      everything.push_back(p);
    }
    links += "\n";
    if (link.kind == "pump") pumps.points.push_back(Middle(*path));
    if (link.kind == "valve") valves.points.push_back(Middle(*path));
  }
  links += "EOD\n";
  if (run.rating) {
    low = std::min(low, *run.rating);
    high = std::max(high, *run.rating);
  }
  if (!(high > low)) {
    const double pad = std::max(std::fabs(low) * 0.05, 1.0);
    low -= pad;
    high += pad;
  }

  const bool small = run.nodes.size() <= kNamedNodes;
  Marks reservoirs{
      "reservoirs", console::Translatable("reservoir"), "pt 5 ps 1.8 lc rgb '#1f3f78'", {}};
  Marks tanks{"tanks", console::Translatable("tank"), "pt 4 ps 1.8 lw 2 lc rgb '#1f3f78'", {}};
  Marks junctions{
      "junctions", console::Translatable("junction"), "pt 7 ps 0.5 lc rgb '#303030'", {}};
  // What is marked is named on every map; the nodes' and the machines' ids only on a small
  // one, and only where they cover no other name.
  std::vector<Label> labels, ids;
  for (const NetworkNode& node : run.nodes) {
    const std::optional<Point> at = Where(node);
    if (!at) continue;
    everything.push_back(*at);
    if (node.kind == "reservoir") reservoirs.points.push_back(*at);
    if (node.kind == "tank") tanks.points.push_back(*at);
    if (node.kind == "junction" && small) junctions.points.push_back(*at);
    if (small) ids.push_back({node.id, *at});
  }
  if (small) {
    for (const NetworkLink& link : run.links) {
      if (link.kind == "pipe") continue;
      if (const std::optional<Point> at = PlaceOf(run, link.id)) ids.push_back({link.id, *at});
    }
  }
  Marks devices{
      "devices", console::Translatable("device"), "pt 3 ps 2.4 lw 2 lc rgb '#7a3fa0'", {}};
  for (const NetworkDevice& device : run.devices) {
    std::optional<Point> at = PlaceOf(run, device.at);
    // A device in a pipe at its distance along the pipe's line on the map.
    if (const NetworkLink* link = device.along ? run.Link(device.at) : nullptr) {
      if (const auto path = PathOf(run, *link)) at = Along(*path, *device.along);
    }
    if (at) {
      devices.points.push_back(*at);
      labels.push_back({device.name, *at});
    }
  }
  Marks events{"events",
               console::Translatable("element of an event"),
               "pt 6 ps 3.2 lw 2 lc rgb '#000000'",
               {}};
  for (const NetworkEvent& event : run.events) {
    if (const std::optional<Point> at = PlaceOf(run, event.element)) {
      events.points.push_back(*at);
      labels.push_back({event.duration
                            ? LocalizedFormat("%s: %s from %s s over %s s", event.element.c_str(),
                                              event.action.c_str(), Format(event.start).c_str(),
                                              Format(*event.duration).c_str())
                            : LocalizedFormat("%s: %s at %s s", event.element.c_str(),
                                              event.action.c_str(), Format(event.start).c_str()),
                        *at});
    }
  }
  // The extremes of the run, named on any map: the highest and the lowest pressure anywhere but
  // at a reservoir, whose pressure is its surface's.
  const ElementEnvelope* highest = nullptr;
  const ElementEnvelope* lowest = nullptr;
  for (const ElementEnvelope& row : run.envelope) {
    if (!PlaceOf(run, row.element) || row.kind == "reservoir") continue;
    if (!highest || row.pressure_max.value > highest->pressure_max.value) highest = &row;
    if (!lowest || row.pressure_min.value < lowest->pressure_min.value) lowest = &row;
  }
  Marks highest_mark{"highest", texts::kPressureMax, "pt 9 ps 1.8 lc rgb '#c00000'", {}};
  Marks lowest_mark{"lowest", texts::kPressureMin, "pt 11 ps 1.8 lc rgb '#1f5fa8'", {}};
  if (highest) {
    highest_mark.points.push_back(*PlaceOf(run, highest->element));
    labels.insert(labels.begin(), {LocalizedFormat("%s: highest %s kPa", highest->element.c_str(),
                                                   Kpa(highest->pressure_max.value).c_str()),
                                   highest_mark.points.back()});
  }
  if (lowest) {
    lowest_mark.points.push_back(*PlaceOf(run, lowest->element));
    labels.insert(labels.begin() + (highest ? 1 : 0),
                  {LocalizedFormat("%s: lowest %s kPa", lowest->element.c_str(),
                                   Kpa(lowest->pressure_min.value).c_str()),
                   lowest_mark.points.back()});
  }

  s += "\n# The network's map.\n" + links;
  std::vector<Marks*> marks = {&junctions, &reservoirs,   &tanks,       &pumps, &valves,
                               &devices,   &highest_mark, &lowest_mark, &events};
  for (const Marks* m : marks) {
    if (!m->points.empty()) s += Block(m->block, m->points);
  }
  double min_x = INFINITY, max_x = -INFINITY, min_y = INFINITY, max_y = -INFINITY;
  for (const Point& p : everything) {
    min_x = std::min(min_x, p.x);
    max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y);
    max_y = std::max(max_y, p.y);
  }
  const double pad = std::max({(max_x - min_x) * 0.05, (max_y - min_y) * 0.05, 1e-6});
  const double width = max_x - min_x + 2 * pad, height = max_y - min_y + 2 * pad;
  const int map_width = kMapWidth - kMapLeft - kMapRight;
  const int map_height = std::clamp(static_cast<int>(std::ceil(map_width * height / width)),
                                    kMapLeastHeight, kMapMostHeight);
  const int picture_height = map_height + kMapTop + kMapBottom;
  const double pixels_per_unit = std::min(map_width / width, map_height / height);
  const auto across = [](int pixels) { return Format(static_cast<double>(pixels) / kMapWidth); };
  const auto up = [&](int pixels) { return Format(static_cast<double>(pixels) / picture_height); };

  s += Terminal(format, kMapWidth, picture_height);
  script.pictures.push_back("map." + extension);
  std::string title = Localized(kMapTitle);
  if (undrawn > 0) {
    title += LocalizedFormat(" (%zu of %zu links without coordinates not drawn)", undrawn,
                             run.links.size());
  }
  script.titles.push_back(title);
  s += Output(script.pictures.back());
  s += "set title " + GnuplotString(title) + "\n";
  // Equal scales on both axes, so that the map is the network's shape; its coordinates are in
  // whatever unit the file gave them, so no tics.
  s += "set size ratio -1\nunset xtics\nunset ytics\nunset grid\n";
  s += "set xrange [" + Format(min_x - pad) + ":" + Format(max_x + pad) + "]\n";
  s += "set yrange [" + Format(min_y - pad) + ":" + Format(max_y + pad) + "]\n";
  s += "set lmargin at screen " + across(kMapLeft) + "\nset rmargin at screen " +
       across(kMapWidth - kMapRight) + "\nset bmargin at screen " + up(kMapBottom) +
       "\nset tmargin at screen " + up(kMapBottom + map_height) + "\n";
  s += Palette(low, high, run.rating);
  // Under the map in columns of three, where it covers nothing.
  s += "set key at screen " + across(kMapLeft) + "," + up(kMapBottom - 25) +
       " left top horizontal maxcols 3 maxrows 3 width 2 noopaque nobox\n";
  const std::vector<PlacedLabel> placed = PlaceLabels(labels, ids, pixels_per_unit);
  for (size_t i = 0; i < placed.size(); ++i) {
    s += "set label " + std::to_string(i + 1) + " " + GnuplotString(placed[i].text) + " at " +
         Format(placed[i].anchor.x) + "," + Format(placed[i].anchor.y) +
         (placed[i].right ? " right" : " left") + " front boxed font ',9'\n";
  }
  const char* line_width = run.links.size() <= 100 ? "3" : run.links.size() <= 1000 ? "1.5" : "1";
  std::vector<std::string> curves = {Localized("link")};
  s += "plot $links using 1:2:3 with lines lw " + std::string(line_width) + " lc palette title " +
       GnuplotString(curves.back());
  for (Marks* m : marks) {
    if (m->points.empty()) continue;
    curves.push_back(Localized(m->what));
    s += ", \\\n     $" + std::string(m->block) + " using 1:2 with points " + m->style + " title " +
         GnuplotString(curves.back());
  }
  s += "\nunset label\nset output\nunset lmargin\nunset rmargin\nunset bmargin\nunset tmargin\n";
  script.curves.push_back({curves});
}

// Every element's highest and lowest pressure, the elements in order of their highest, with
// the vapour pressure and the rating: which part of the network is at risk, with or without a
// map.
void ExtremesPicture(const NetworkRun& run, PictureFormat format, Script& script) {
  const std::string extension = Extension(format);
  std::string& s = script.text;
  s += Terminal(format, kPictureWidth, kPictureHeight);
  std::vector<const ElementEnvelope*> order;
  for (const ElementEnvelope& row : run.envelope) order.push_back(&row);
  std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
    return a->pressure_max.value > b->pressure_max.value;
  });
  s += "\n# Each element's extremes, the highest first.\n$extremes << EOD\n";
  for (size_t i = 0; i < order.size(); ++i) {
    s += std::to_string(i + 1) + " " + order[i]->pressure_max.text + " " +
         order[i]->pressure_min.text + " # " + order[i]->element + "\n";
  }
  s += "EOD\n";
  script.pictures.push_back("extremes." + extension);
  script.titles.push_back(Localized(kExtremesTitle));
  s += Output(script.pictures.back());
  s += "set title " + GnuplotString(script.titles.back()) + "\n";
  s += "set size noratio\nset grid back lt 1 lc rgb '#b8b8b8' lw 1\nset key below\n";
  s += "set xlabel " +
       GnuplotString(LocalizedFormat("Elements in order of their highest pressure, %zu in all",
                                     order.size())) +
       "\n";
  s += "set ylabel " + GnuplotString(Localized(texts::kPressureAxis)) + "\n";
  s += "set xrange [0.5:" + Format(order.size() + 0.5) + "]\n";
  // The map's ranges and scale are not this picture's.
  const double floor_kpa = pipesurge::kLeastNodePressure / 1000.0;
  double low = floor_kpa, high = run.rating.value_or(floor_kpa);
  for (const ElementEnvelope* row : order) {
    low = std::min(low, row->pressure_min.value);
    high = std::max(high, row->pressure_max.value);
  }
  const double pad = high > low ? (high - low) * 0.06 : 1.0;
  s += "set yrange [" + Format(low - pad) + ":" + Format(high + pad) + "]\nunset colorbox\n";
  std::vector<Label> labels;
  if (order.size() <= kNamedElements) {
    s += "set xtics rotate by 90 right (";
    for (size_t i = 0; i < order.size(); ++i) {
      s += (i ? ", " : "") + GnuplotString(order[i]->element) + " " + std::to_string(i + 1);
    }
    s += ")\n";
  } else {
    s += "set xtics norotate center autofreq\n";
    // The highest first; the lowest wherever it falls.
    size_t lowest = 0;
    for (size_t i = 1; i < order.size(); ++i) {
      if (order[i]->pressure_min.value < order[lowest]->pressure_min.value) lowest = i;
    }
    labels.push_back({order[0]->element, {1, order[0]->pressure_max.value}});
    labels.push_back({order[lowest]->element,
                      {static_cast<double>(lowest + 1), order[lowest]->pressure_min.value}});
  }
  s += "set ytics\n";
  for (size_t i = 0; i < labels.size(); ++i) {
    s += "set label " + std::to_string(i + 1) + " " + GnuplotString(labels[i].text) + " at " +
         Format(labels[i].at.x) + "," + Format(labels[i].at.y) +
         " offset char 0.8,0.5 front font ',9'\n";
  }
  char vapour[256];
  std::snprintf(vapour, sizeof vapour, console::LocalizedFormatString(texts::kVapourLine),
                floor_kpa);
  std::vector<std::string> curves = {Localized(texts::kPressureMax), Localized(texts::kPressureMin),
                                     vapour};
  const char* style = order.size() <= kNamedElements ? "linespoints pt 7 ps 0.6" : "lines";
  s += "plot $extremes using 1:3:2 with filledcurves fc rgb '#c9d9ef' fs solid 1.0 notitle, \\\n"
       "     $extremes using 1:2 with " +
       std::string(style) + " lw 2 lc rgb '#c00000' title " + GnuplotString(curves[0]) +
       ", \\\n     $extremes using 1:3 with " + style + " lw 2 lc rgb '#1f5fa8' title " +
       GnuplotString(curves[1]) + ", \\\n     " + Format(floor_kpa) +
       " with lines dashtype 2 lw 1.5 lc rgb '#7a3fa0' title " + GnuplotString(curves[2]);
  if (run.rating) {
    char rating[256];
    std::snprintf(rating, sizeof rating, console::LocalizedFormatString(texts::kRatingLine),
                  *run.rating);
    curves.push_back(rating);
    s += ", \\\n     " + Format(*run.rating) +
         " with lines dashtype 4 lw 1.5 lc rgb '#d06000' title " + GnuplotString(curves.back());
  }
  s += "\nunset label\nset output\n";
  // The band is drawn first and named by nothing.
  curves.insert(curves.begin(), Localized("between the lowest and the highest"));
  script.curves.push_back({curves});
}

// A curve of WATCH.csv keeps this many points at most: of each stretch of samples, the lowest and
// the highest in their order, so that no peak is lost.
constexpr size_t kWatchPoints = 4000;

// The pressures at the watched elements against time: the columns of WATCH.csv that are
// pressures, a curve each, with the vapour pressure and the rating.
void WatchPicture(const NetworkRun& run, PictureFormat format, Script& script) {
  const WatchTable& table = *run.watch_table;
  constexpr std::string_view kPressure = ".pressure_kPa";
  std::vector<size_t> columns;
  for (size_t c = 0; c < table.columns.size(); ++c) {
    if (table.columns[c].ends_with(kPressure)) columns.push_back(c);
  }
  if (columns.empty() || table.rows.empty()) return;
  std::string& s = script.text;
  s += Terminal(format, kPictureWidth, kPictureHeight);
  s += "\n# The pressures at the watched elements.\n";
  const size_t stretch = std::max<size_t>(1, 2 * table.rows.size() / kWatchPoints);
  std::vector<std::string> curves;
  std::string plots;
  for (size_t k = 0; k < columns.size(); ++k) {
    const size_t c = columns[k] + 1;  // after the time
    const std::string block = "watch" + std::to_string(k + 1);
    s += "$" + block + " << EOD\n";
    for (size_t from = 0; from < table.rows.size(); from += stretch) {
      const size_t to = std::min(table.rows.size(), from + stretch);
      size_t low = from, high = from;
      for (size_t r = from; r < to; ++r) {
        if (table.rows[r][c].value < table.rows[low][c].value) low = r;
        if (table.rows[r][c].value > table.rows[high][c].value) high = r;
      }
      for (size_t r : {std::min(low, high), std::max(low, high)}) {
        s += table.rows[r][0].text + " " + table.rows[r][c].text + "\n";
        if (low == high) break;
      }
    }
    s += "EOD\n";
    const std::string& column = table.columns[columns[k]];
    curves.push_back(column.substr(0, column.size() - kPressure.size()));
    plots += (k ? ", \\\n     $" : "$") + block + " using 1:2 with lines lw 2 title " +
             GnuplotString(curves.back());
  }
  script.pictures.push_back("watch." + std::string(Extension(format)));
  script.titles.push_back(Localized("Pressure at the watched elements"));
  s += Output(script.pictures.back());
  s += "set title " + GnuplotString(script.titles.back()) + "\n";
  s += "set size noratio\nset autoscale xy\nset grid back lt 1 lc rgb '#b8b8b8' lw 1\n"
       "set key below\nset xtics norotate center autofreq\nset ytics\n";
  s += "set xlabel " + GnuplotString(Localized("Time, s")) + "\n";
  s += "set ylabel " + GnuplotString(Localized(texts::kPressureAxis)) + "\n";
  char vapour[256];
  std::snprintf(vapour, sizeof vapour, console::LocalizedFormatString(texts::kVapourLine),
                pipesurge::kLeastNodePressure / 1000.0);
  curves.push_back(vapour);
  plots += ", \\\n     " + Format(pipesurge::kLeastNodePressure / 1000.0) +
           " with lines dashtype 2 lw 1.5 lc rgb '#7a3fa0' title " + GnuplotString(vapour);
  if (run.rating) {
    char rating[256];
    std::snprintf(rating, sizeof rating, console::LocalizedFormatString(texts::kRatingLine),
                  *run.rating);
    curves.push_back(rating);
    plots += ", \\\n     " + Format(*run.rating) +
             " with lines dashtype 4 lw 1.5 lc rgb '#d06000' title " + GnuplotString(rating);
  }
  s += "plot " + plots + "\nset output\n";
  script.curves.push_back({curves});
}

}  // namespace

bool HasMap(const NetworkRun& run) {
  return std::any_of(run.links.begin(), run.links.end(),
                     [&](const NetworkLink& link) { return PathOf(run, link).has_value(); });
}

Script NetworkScript(const NetworkRun& run, PictureFormat format) {
  Script script;
  script.text = Preamble();
  if (HasMap(run)) MapPicture(run, format, script);
  ExtremesPicture(run, format, script);
  if (run.watch_table) WatchPicture(run, format, script);
  return script;
}

}  // namespace tools
