// Writing a network run's page.
#include "tools/network_report_page.h"

#include <algorithm>

#include "console/message_catalog.h"
#include "model/constants.h"
#include "study/texts.h"
#include "tools/column_labels.h"
#include "tools/html_text.h"
#include "tools/reading_number.h"
#include "tools/report_parts.h"
#include "tools/texts.h"

namespace tools {
namespace {

using console::Localized;
using console::LocalizedFormat;
using report_parts::Cell;
using report_parts::Heading;
using report_parts::HeadingCell;
using report_parts::Paragraph;

template <size_t N>
std::string HeadingRow(const texts::ColumnHeading (&columns)[N]) {
  std::string html = "<tr>";
  for (const texts::ColumnHeading& column : columns) {
    html += HeadingCell(Localized(column.name), *column.unit ? Localized(column.unit) : "");
  }
  return html + "</tr>\n";
}

std::string Clear(const char* text) {
  return "<p class=\"clear\">" + HtmlEscaped(Localized(text)) + "</p>\n";
}

int Count(const NetworkRun& run, const std::string& kind) {
  int count = 0;
  for (const NetworkNode& node : run.nodes) count += node.kind == kind;
  for (const NetworkLink& link : run.links) count += link.kind == kind;
  return count;
}

std::string Elements(const NetworkRun& run) {
  return LocalizedFormat(texts::kNetworkElements, Count(run, "junction"), Count(run, "reservoir"),
                         Count(run, "tank"), Count(run, "pipe"), Count(run, "pump"),
                         Count(run, "valve"));
}

std::string EventsAndDevices(const NetworkRun& run) {
  std::string html = Heading(texts::kEventsHeading);
  if (run.events.empty()) {
    html += "<p>" + HtmlEscaped(Localized(texts::kNoEvents)) + "</p>\n";
  } else {
    html += "<table id=\"events\">\n" + HeadingRow(texts::kEventColumns);
    for (const NetworkEvent& event : run.events) {
      html += "<tr>" + Cell(event.element, false) + Cell(event.kind, false) +
              Cell(event.action, false) + Cell(GivenNumber(event.start), true) +
              Cell(event.duration ? GivenNumber(*event.duration) : "—", true) + "</tr>\n";
    }
    html += "</table>\n";
  }
  html += Heading(texts::kDevicesHeading);
  if (run.devices.empty()) {
    html += "<p>" + HtmlEscaped(Localized(texts::kNoDevices)) + "</p>\n";
  } else {
    html += "<table id=\"devices\">\n" + HeadingRow(texts::kDeviceColumns);
    for (const NetworkDevice& device : run.devices) {
      const std::string at =
          device.at_m ? console::LocalizedFormat(study::texts::kInPipe, device.at.c_str(),
                                                 GivenNumber(*device.at_m).c_str())
                      : device.at;
      html += "<tr>" + Cell(device.name, false) + Cell(device.kind, false) + Cell(at, false) +
              "</tr>\n";
    }
    html += "</table>\n";
  }
  return html;
}

// The few of that kind with the highest, or the lowest, pressure, the most extreme first.
std::vector<const ElementEnvelope*> Extremes(const NetworkRun& run, const char* kind,
                                             bool highest) {
  std::vector<const ElementEnvelope*> rows;
  for (const ElementEnvelope& row : run.envelope) {
    if (row.kind == kind) rows.push_back(&row);
  }
  std::stable_sort(rows.begin(), rows.end(), [highest](const auto* a, const auto* b) {
    return highest ? a->pressure_max.value > b->pressure_max.value
                   : a->pressure_min.value < b->pressure_min.value;
  });
  rows.resize(std::min(rows.size(), kExtremeRows));
  return rows;
}

std::string ExtremesTable(const NetworkRun& run) {
  std::string html = Heading(texts::kExtremesHeading) + "<table id=\"extremes\">\n" +
                     HeadingRow(texts::kExtremeColumns);
  const struct {
    const char* title;
    const char* kind;
    bool highest;
  } parts[] = {{texts::kHighestJunctions, "junction", true},
               {texts::kHighestPipes, "pipe", true},
               {texts::kLowestJunctions, "junction", false},
               {texts::kLowestPipes, "pipe", false}};
  const double floor_kpa = pipesurge::kLeastNodePressure / 1000.0;
  for (const auto& part : parts) {
    const std::vector<const ElementEnvelope*> rows = Extremes(run, part.kind, part.highest);
    if (rows.empty()) continue;
    html += "<tr><th colspan=\"" + std::to_string(std::size(texts::kExtremeColumns)) + "\">" +
            HtmlEscaped(Localized(part.title)) + "</th></tr>\n";
    for (const ElementEnvelope* row : rows) {
      // Above the rating, or down at the vapour pressure, as the map and the warnings say.
      const bool warned = (run.rating && row->pressure_max.value > *run.rating) ||
                          row->pressure_min.value <= floor_kpa + 0.05;
      html += warned ? "<tr class=\"warned\">" : "<tr>";
      // Pressures to 0.1 kPa, times to 1 ms, heads to 0.1 m.
      html += Cell(row->element, false) + Cell(Rounded(row->pressure_max.value, 1), true) +
              Cell(Rounded(row->pressure_max_time.value, 3), true) +
              Cell(Rounded(row->pressure_min.value, 1), true) +
              Cell(Rounded(row->pressure_min_time.value, 3), true) +
              Cell(Rounded(row->head_max.value, 1), true) +
              Cell(Rounded(row->head_min.value, 1), true) + "</tr>\n";
    }
  }
  html +=
      "</table>\n<p>" + HtmlEscaped(LocalizedFormat(texts::kExtremesNote, kExtremeRows)) + "</p>\n";
  return html;
}

}  // namespace

std::string NetworkText(const NetworkRun& run) { return run.file + ": " + Elements(run); }

std::string NetworkReportHtml(const TitleBlock& title, const std::string& folder,
                              const NetworkRun& run, bool has_map,
                              const std::vector<Picture>& pictures,
                              const std::vector<std::string>& files) {
  std::string html = report_parts::Head(Localized(texts::kReportTitle), title);
  html += Paragraph(texts::kFolderLabel, folder);

  // The run's warnings as its record holds them, by element id.
  html += "<section id=\"warnings\">\n" + Heading(texts::kWarningsHeading);
  for (const auto& [key, text] : run.warnings) {
    html += "<p class=\"warning\">" +
            HtmlEscaped(Localized(study::texts::kWarning) + LabelOf(key).name + ": " + text) +
            "</p>\n";
  }
  if (run.warnings.empty()) html += Clear(texts::kNoWarnings);
  html += "</section>\n";

  html += Heading(texts::kNetworkHeading) + "<ul id=\"network\">\n";
  html += "<li>" + HtmlEscaped(Localized(texts::kNetworkFileLabel)) + ": " + HtmlEscaped(run.file) +
          "</li>\n";
  html += "<li>" + HtmlEscaped(Elements(run)) + "</li>\n";
  html += "<li>" + HtmlEscaped(Localized(texts::kRatingLabel)) + ": " +
          HtmlEscaped(run.rating ? GivenNumber(*run.rating) + " " + Localized("kPa")
                                 : Localized(texts::kNoRating)) +
          "</li>\n</ul>\n";
  html += EventsAndDevices(run);

  if (!run.settings.empty()) {
    html += "<table id=\"settings\">\n<tr><th colspan=\"3\">" +
            HtmlEscaped(Localized(texts::kSettingsHeading)) + "</th></tr>\n";
    for (const auto& [key, value] : run.settings) {
      const ColumnLabel label = LabelOf(key);
      html += "<tr>" + Cell(label.name, false) + Cell(report_parts::SettingValue(value), true) +
              Cell(label.unit, false) + "</tr>\n";
    }
    html += "</table>\n";
  }

  html += Heading(texts::kPicturesHeading);
  if (!has_map) html += "<p id=\"no-map\">" + HtmlEscaped(Localized(texts::kNoMap)) + "</p>\n";
  html += report_parts::Pictures(pictures);
  html += ExtremesTable(run);
  html += Heading(texts::kFilesHeading) + report_parts::Links(files);
  return html + "</body>\n</html>\n";
}

}  // namespace tools
