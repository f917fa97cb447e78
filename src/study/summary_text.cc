// The summary of a run's figures.
#include "study/summary_text.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "console/message_catalog.h"
#include "model/constants.h"
#include "study/texts.h"
#include "textio/grouped.h"

namespace study {
namespace {

__attribute__((format(printf, 1, 2))) std::string Line(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  va_copy(again, arguments);
  const int size = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  std::string text(static_cast<size_t>(size) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  text.back() = '\n';
  return text;
}

double Kpa(double pa) { return pa / 1000; }

}  // namespace

std::string CavityWarning(const CavityFigures& cavity) {
  const std::string place = textio::Grouped(cavity.chainage);
  if (cavity.side >= 0) {
    // Both sides of a device in line lie at its chainage: the side tells them apart.
    const char* side = console::Localized(
        cavity.side == 0 ? console::Translatable("upstream of the device in line")
                         : console::Translatable("downstream of the device in line"));
    if (!cavity.collapsed) {
      return console::LocalizedFormat(
          "cavity at %s m, %s: %.3g m³ at most, opened at %.3g s and still open at the end",
          place.c_str(), side, cavity.most_volume, cavity.opened);
    }
    return console::LocalizedFormat(
        "cavity at %s m, %s: %.3g m³ at most, collapsed at %.3g s, %s kPa after the collapse",
        place.c_str(), side, cavity.most_volume, *cavity.collapsed,
        textio::Grouped(cavity.pressure_after_collapse / 1000).c_str());
  }
  if (!cavity.collapsed) {
    return console::LocalizedFormat(
        "cavity at %s m: %.3g m³ at most, opened at %.3g s and still open at the end",
        place.c_str(), cavity.most_volume, cavity.opened);
  }
  return console::LocalizedFormat(
      "cavity at %s m: %.3g m³ at most, collapsed at %.3g s, %s kPa after the collapse",
      place.c_str(), cavity.most_volume, *cavity.collapsed,
      textio::Grouped(cavity.pressure_after_collapse / 1000).c_str());
}

std::string NodeRanges(const std::vector<int>& nodes) {
  std::string text;
  for (size_t k = 0; k < nodes.size();) {
    size_t last = k;
    while (last + 1 < nodes.size() && nodes[last + 1] == nodes[last] + 1) ++last;
    if (!text.empty()) text += ", ";
    text += std::to_string(nodes[k]);
    if (last > k) text += "–" + std::to_string(nodes[last]);
    k = last + 1;
  }
  return text;
}

std::string SummaryText(const RunFigures& f, int node_count) {
  using namespace texts;
  using console::Localized;
  using console::LocalizedFormatString;
  const double floor_kpa = Kpa(pipesurge::kLeastNodePressure);
  std::string text;
  if (f.cavities) {
    text += Localized(kWarning) + CavityWarning(*f.cavities) + "\n";
    if (f.cavities->count > 1) {
      text += Localized(kWarning) +
              console::LocalizedFormat(
                  "%lld vapour cavities in the run, the largest above; RUN.json lists every one",
                  f.cavities->count) +
              "\n";
    }
  }
  if (!f.floor.nodes.empty()) {
    text += Localized(kWarning) + Line(LocalizedFormatString(kFloorReached), floor_kpa,
                                       static_cast<int>(f.floor.nodes.size()), node_count,
                                       NodeRanges(f.floor.nodes).c_str(), f.floor.chainage_from,
                                       f.floor.chainage_to, double{f.floor.first_time},
                                       double{f.floor.last_time});
  }
  if (f.node1_below_floor) {
    text += Localized(kWarning) + Line(LocalizedFormatString(kNode1BelowFloor), floor_kpa,
                                       Kpa(*f.node1_below_floor), double{f.node1_below_floor_time});
  }
  if (f.valve_open_at_end) {
    text += Localized(kWarning) +
            Line(LocalizedFormatString(kValveOpenAtEnd), double{f.closing_time}, double{f.run_end});
  }
  if (f.rating && !f.rating->nodes_above.empty()) {
    text += Localized(kWarning) +
            Line(LocalizedFormatString(kRatingExceeded), Kpa(f.rating->rating),
                 static_cast<int>(f.rating->nodes_above.size()),
                 NodeRanges(f.rating->nodes_above).c_str(), -Kpa(f.rating->margin));
  }
  text += Line(LocalizedFormatString(kHighest), Kpa(f.highest.pressure), f.highest.node,
               f.highest.chainage, double{f.highest.time});
  text += Line(LocalizedFormatString(kLowest), Kpa(f.lowest.pressure), f.lowest.node,
               f.lowest.chainage, double{f.lowest.time});
  if (f.closing) {
    text += Line(LocalizedFormatString(kSurge), Kpa(f.closing->surge), Kpa(f.closing->joukowsky),
                 f.closing->velocity);
  } else if (!f.valve_open_at_end) {
    text += Line("%s", Localized(kNoClosing));
  }
  text += Line(LocalizedFormatString(kWave), f.wave_speed, f.length, f.reflection_time);
  if (f.rating && f.rating->nodes_above.empty()) {
    text +=
        Line(LocalizedFormatString(kRatingMargin), Kpa(f.rating->rating), Kpa(f.rating->margin));
  }
  return text;
}

}  // namespace study
