// Writing the report's page.
#include "tools/report_page.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "console/message_catalog.h"
#include "driver/parameter_table.h"
#include "study/summary_text.h"
#include "study/texts.h"
#include "tools/column_labels.h"
#include "tools/html_text.h"
#include "tools/plot_data.h"
#include "tools/reading_number.h"
#include "tools/report_parts.h"
#include "tools/texts.h"

namespace tools {
namespace {

using console::Localized;
using console::LocalizedFormat;

// Inline, so that the file stands alone; the print style fits the pictures and tables to A4
// and keeps the colour of the warnings on paper.
constexpr char kStyle[] = R"(<style>
body { font-family: sans-serif; color: #111; margin: 1.5em auto; max-width: 60em; padding: 0 1em; }
h1 { font-size: 1.5em; } h2 { font-size: 1.2em; border-bottom: 1px solid #999; margin-top: 1.5em; }
.warning { background: #fde3e3; border-left: 6px solid #c00000; color: #7a0000; padding: .4em .8em;
  margin: .3em 0; font-weight: bold; }
.clear { background: #e4f4e4; border-left: 6px solid #2a8a2a; padding: .4em .8em; }
table { border-collapse: collapse; margin: .5em 0; font-size: .9em; }
th, td { border: 1px solid #b0b0b0; padding: .15em .5em; }
td.number { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
th { vertical-align: bottom; font-weight: bold; hyphens: manual; overflow-wrap: normal;
  word-break: normal; }
th .unit { display: block; font-weight: normal; color: #444; }
tr.warned td { background: #fde3e3; }
table.title-block th { text-align: left; border: none; padding-right: 1em; }
table.title-block td { border: none; }
.wide { overflow-x: auto; }
figure { margin: 1em 0; } figure svg { width: 100%; height: auto; display: block; }
@media print {
  @page { size: A4 portrait; margin: 15mm; }
  @page wide { size: A4 landscape; margin: 12mm; }
  body { margin: 0; max-width: none; padding: 0; font-size: 10pt; }
  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
  figure, tr, .warning, table.title-block { break-inside: avoid; }
  figure svg { max-height: 120mm; }
  h2 { break-after: avoid; }
  .wide { overflow: visible; page: wide; } .wide table { font-size: 7pt; }
  a { color: inherit; }
}
</style>
)";

}  // namespace

namespace report_parts {

std::string Head(const std::string& title, const TitleBlock& block) {
  std::string html = std::string("<!DOCTYPE html>\n<html lang=\"") +
                     Localized(texts::kPageLanguage) +
                     "\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                     HtmlEscaped(title + ": " + block.case_name) + "</title>\n" + kStyle +
                     "</head>\n<body>\n<h1>" + HtmlEscaped(title) + "</h1>\n" +
                     "<table class=\"title-block\" id=\"title-block\">\n";
  const std::pair<const char*, const std::string*> rows[] = {
      {texts::kPipelineLabel, &block.pipeline},
      {texts::kCaseLabel, &block.case_name},
      {texts::kDateLabel, &block.date},
      {texts::kProgramLabel, &block.program},
      {texts::kEngineLabel, &block.engine}};
  for (const auto& [label, value] : rows) {
    html += "<tr><th>" + HtmlEscaped(Localized(label)) + "</th><td>" + HtmlEscaped(*value) +
            "</td></tr>\n";
  }
  return html + "</table>\n";
}

// A column's heading: its name over its unit.
std::string HeadingCell(const std::string& name, const std::string& unit) {
  std::string html = "<th>" + HtmlEscaped(name);
  if (!unit.empty()) html += "<span class=\"unit\">" + HtmlEscaped(unit) + "</span>";
  return html + "</th>";
}

std::string Paragraph(const char* label, const std::string& value) {
  return "<p>" + HtmlEscaped(Localized(label)) + ": " + HtmlEscaped(value) + "</p>\n";
}

std::string Heading(const char* text) { return "<h2>" + HtmlEscaped(Localized(text)) + "</h2>\n"; }

std::string Cell(const std::string& text, bool number) {
  return std::string(number ? "<td class=\"number\">" : "<td>") + HtmlEscaped(text) + "</td>";
}

std::string Pictures(const std::vector<Picture>& pictures) {
  std::string html;
  for (const Picture& picture : pictures) {
    html += "<figure id=\"" + HtmlEscaped(picture.name) + "\">\n" + picture.svg + "\n</figure>\n";
  }
  return html;
}

std::string Links(const std::vector<std::string>& files) {
  std::string html = "<ul>\n";
  for (const std::string& file : files) {
    html += "<li><a href=\"" + HtmlEscaped(RelativeHref(file)) + "\">" + HtmlEscaped(file) +
            "</a></li>\n";
  }
  return html + "</ul>\n";
}

// A setting as given: a number in its short form, a word or a file as written.
std::string SettingValue(const std::string& text) {
  const std::optional<double> value = ParseDecimal(text);
  return value ? GivenNumber(*value) : text;
}

}  // namespace report_parts

namespace {

using report_parts::Cell;
using report_parts::Head;
using report_parts::Heading;
using report_parts::HeadingCell;
using report_parts::Links;
using report_parts::Paragraph;
using report_parts::Pictures;
using report_parts::SettingValue;

// A line of more pipes than this has its envelope's table cut short, whatever its node count.
constexpr long long kPipesOfAFullTable = 100;
// The nodes of the highest and of the lowest pressure that a short table shows.
constexpr size_t kFewExtremes = 5;

// The devices of a characteristics run: a row each, where it sits, what its table gave it and
// the extremes of its quantities with their times.
std::string DevicesTable(const std::vector<study::DeviceFacts>& devices) {
  std::string html = Heading(texts::kDevicesHeading) + "<table id=\"devices\">\n<tr>";
  for (const texts::ColumnHeading& column : texts::kLineDeviceColumns) {
    html += HeadingCell(Localized(column.name), *column.unit ? Localized(column.unit) : "");
  }
  html += "</tr>\n";
  for (const study::DeviceFacts& device : devices) {
    std::string columns;
    for (const auto& [column, text] : device.cells) {
      if (column == "name" || column == "kind" || column == "at_m" || column == "node") continue;
      columns += (columns.empty() ? "" : ", ") + column + " = " + text;
    }
    std::string extremes;
    for (const study::DeviceQuantity& q : device.quantities) {
      if (!extremes.empty()) extremes += "<br>";
      extremes += HtmlEscaped(
          LocalizedFormat(texts::kDeviceExtremes, Localized(q.label), GivenNumber(q.least).c_str(),
                          Rounded(q.least_time, 3).c_str(), GivenNumber(q.most).c_str(),
                          Rounded(q.most_time, 3).c_str(), *q.unit ? Localized(q.unit) : ""));
    }
    html += "<tr>" + Cell(device.name, false) +
            Cell(Localized(study::DeviceKindLabel(device.kind)), false) +
            Cell(Rounded(device.chainage, 1), true) + Cell(std::to_string(device.node), true) +
            Cell(columns, false) + "<td>" + extremes + "</td></tr>\n";
  }
  return html + "</table>\n";
}

}  // namespace

std::string RunReportHtml(const TitleBlock& title, const std::string& folder, const RunFolder& run,
                          const std::vector<Picture>& pictures,
                          const std::vector<std::string>& files) {
  const RunRecord& record = *run.record;
  const std::vector<NumberRow>& envelope = *run.data.envelope;
  std::string html = Head(Localized(texts::kReportTitle), title);
  html += Paragraph(texts::kFolderLabel, folder);

  // The summary's lines as the batch program prints them: its warnings here, the rest below.
  const std::string summary =
      study::SummaryText(record.figures, static_cast<int>(envelope.size())) +
      study::DeviceSummaryText(record.devices);
  std::vector<std::string> warnings, figures;
  for (size_t start = 0; start < summary.size();) {
    const size_t end = summary.find('\n', start);
    const std::string line = summary.substr(start, end - start);
    if (line.starts_with(Localized(study::texts::kWarning))) {
      warnings.push_back(line);
    } else {
      figures.push_back(line);
    }
    start = end + 1;
  }
  html += "<section id=\"warnings\">\n" + Heading(texts::kWarningsHeading);
  for (const std::string& warning : warnings) {
    html += "<p class=\"warning\">" + HtmlEscaped(warning) + "</p>\n";
  }
  if (warnings.empty())
    html += "<p class=\"clear\">" + HtmlEscaped(Localized(texts::kNoWarnings)) + "</p>\n";
  html += "</section>\n";

  html += Heading(texts::kFiguresHeading) + "<ul>\n";
  for (const std::string& line : figures) html += "<li>" + HtmlEscaped(line) + "</li>\n";
  html += "</ul>\n";

  html += Heading(texts::kInputsHeading);
  html += Paragraph(texts::kSegmentFolderLabel, record.segment_folder);
  html += "<table>\n<tr><th>" + HtmlEscaped(Localized(texts::kParameterColumn)) + "</th><th>" +
          HtmlEscaped(Localized(texts::kValueColumn)) + "</th><th>" +
          HtmlEscaped(Localized(texts::kUnitColumn)) + "</th><th>" +
          HtmlEscaped(Localized(texts::kSiColumn)) + "</th></tr>\n";
  // Named in the reader's language; the record's names are the console program's.
  for (size_t k = 0; k < record.parameters.size(); ++k) {
    const RecordedParameter& p = record.parameters[k];
    const driver::ParameterRow& row = driver::kParameters[k];
    html += "<tr>" + Cell(Localized(row.tool_name), false) +
            Cell(p.value ? GivenNumber(*p.value) : "—", true) +
            Cell(Localized(row.tool_unit), false) + Cell(GivenNumber(p.si), true) + "</tr>\n";
  }
  html += "</table>\n";
  if (!record.settings.empty()) {
    html += "<table id=\"settings\">\n<tr><th colspan=\"3\">" +
            HtmlEscaped(Localized(texts::kSettingsHeading)) + "</th></tr>\n";
    for (const auto& [key, value] : record.settings) {
      const ColumnLabel label = LabelOf(key);
      html += "<tr>" + Cell(label.name, false) + Cell(SettingValue(value), true) +
              Cell(label.unit, false) + "</tr>\n";
    }
    html += "</table>\n";
  }

  if (!record.devices.empty()) html += DevicesTable(record.devices);

  html += Heading(texts::kPicturesHeading) + Pictures(pictures);

  html += Heading(texts::kEnvelopeHeading) + "<table id=\"envelope\">\n<tr>";
  for (const texts::ColumnHeading& column : texts::kEnvelopeColumns)
    html += HeadingCell(Localized(column.name), *column.unit ? Localized(column.unit) : "");
  html += "</tr>\n";
  std::set<int> warned(record.figures.floor.nodes.begin(), record.figures.floor.nodes.end());
  if (record.figures.rating) {
    warned.insert(record.figures.rating->nodes_above.begin(),
                  record.figures.rating->nodes_above.end());
  }
  // A grid's thousands of nodes, or a line of many pipes, are the picture's; the table keeps the
  // ends and the few highest and lowest, in the order of the line.
  const bool short_table =
      envelope.size() > kFullEnvelopeRows || record.grid_pipes > kPipesOfAFullTable;
  std::set<int> shown_nodes = {1, record.figures.highest.node, record.figures.lowest.node,
                               static_cast<int>(envelope.size())};
  if (short_table) {
    for (const std::pair<int, bool>& order : {std::pair{1, true}, std::pair{3, false}}) {
      const int column = order.first;
      const bool highest = order.second;
      std::vector<const NumberRow*> rows;
      for (const NumberRow& row : envelope) rows.push_back(&row);
      const size_t few = std::min(rows.size(), kFewExtremes);
      std::partial_sort(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(few), rows.end(),
                        [&](const NumberRow* a, const NumberRow* b) {
                          const double x = (*a)[column].value, y = (*b)[column].value;
                          return highest ? x > y : x < y;
                        });
      for (size_t k = 0; k < few; ++k) shown_nodes.insert(static_cast<int>((*rows[k])[0].value));
    }
  }
  for (const NumberRow& row : envelope) {
    const int node = static_cast<int>(row[0].value);
    if (short_table && !shown_nodes.contains(node)) continue;
    const bool by_chainage = row.size() >= kEnvelopeByChainageColumns;
    html += warned.contains(node) ? "<tr class=\"warned\">" : "<tr>";
    // Pressures to 0.1 kPa, times to 1 ms, lengths and heads to 0.1 m.
    const auto at = [&](int column, int decimals) {
      return Cell(by_chainage || column < 7 ? Rounded(row[column].value, decimals) : "", true);
    };
    html += Cell(row[0].text, true) + at(7, 1) + at(8, 1) + at(1, 1) + at(2, 3) + at(3, 1) +
            at(4, 3) + at(9, 1) + at(10, 1) + "</tr>\n";
  }
  html += "</table>\n";
  if (short_table) {
    html += "<p>" +
            HtmlEscaped(LocalizedFormat(texts::kEnvelopeShortTable, envelope.size(),
                                        static_cast<int>(kFewExtremes),
                                        static_cast<int>(kFewExtremes))) +
            "</p>\n";
  }

  html += Heading(texts::kFilesHeading) + Links(files);
  return html + "</body>\n</html>\n";
}

namespace {

// A scenario's warning cells as sentences: its status when it failed, then each warning column
// that is not 0 (the columns after the warnings count).
std::string WarningSentences(const std::vector<std::string>& header,
                             const std::vector<std::string>& cells, int status_column,
                             int warnings_column) {
  const auto cell = [&](const char* column) -> std::string {
    for (size_t c = 0; c < header.size() && c < cells.size(); ++c) {
      if (header[c] == column) return cells[c];
    }
    return "";
  };
  std::vector<std::string> sentences;
  if (status_column >= 0 && cells[status_column] != "ok") {
    sentences.push_back(LocalizedFormat(texts::kScenarioFailed, cells[status_column].c_str()));
  }
  for (int c = warnings_column + 1; warnings_column >= 0 && c < static_cast<int>(cells.size()) &&
                                    c < static_cast<int>(header.size());
       ++c) {
    const std::string& column = header[c];
    const std::string& value = cells[c];
    // The margin is told with the nodes above the rating, and is no warning without them.
    if (value.empty() || value == "0" || column == "rating_margin_kPa") continue;
    if (column == "floor_nodes") {
      sentences.push_back(LocalizedFormat(texts::kScenarioFloor, value.c_str()));
    } else if (column == "floor_elements") {
      sentences.push_back(LocalizedFormat(texts::kScenarioFloorElements, value.c_str()));
    } else if (column == "node1_below_floor") {
      sentences.push_back(Localized(texts::kScenarioNode1));
    } else if (column == "valve_open_at_end") {
      sentences.push_back(Localized(texts::kScenarioValveOpen));
    } else if (column == "rating_nodes_above" || column == "rating_elements_above") {
      const std::optional<double> margin = ParseDecimal(cell("rating_margin_kPa"));
      const char* sentence =
          column == "rating_nodes_above" ? texts::kScenarioRating : texts::kScenarioRatingElements;
      sentences.push_back(
          LocalizedFormat(sentence, value.c_str(), margin ? Rounded(-*margin, 1).c_str() : "?"));
    } else {
      sentences.push_back(
          LocalizedFormat(texts::kScenarioOther, LabelOf(column).name.c_str(), value.c_str()));
    }
  }
  std::string text;
  for (const std::string& sentence : sentences) text += (text.empty() ? "" : " ") + sentence;
  return text;
}

}  // namespace

std::string SweepReportHtml(const SweepPage& page) {
  std::string html = Head(Localized(texts::kSweepReportTitle), page.title);
  html += Paragraph(texts::kFolderLabel, page.folder);
  const std::vector<std::string>& header = page.table.front().cells;
  int warnings_column = -1, status_column = -1;
  size_t first_result = header.size();
  for (size_t c = 0; c < header.size(); ++c) {
    if (header[c] == "warnings") warnings_column = static_cast<int>(c);
    if (header[c] == "status") status_column = static_cast<int>(c);
    // A line's results begin at P1, a network's at its highest pressure.
    if (header[c] == "p1_max_kPa" || header[c] == "pressure_max_kPa") {
      first_result = std::min(first_result, c);
    }
  }
  // A scenario warns when it failed or its run counted a warning.
  auto warned = [&](const std::vector<std::string>& cells) {
    const auto cell = [&](int c) {
      return c >= 0 && c < static_cast<int>(cells.size()) ? cells[c] : "";
    };
    return cell(status_column) != "ok" ||
           (!cell(warnings_column).empty() && cell(warnings_column) != "0");
  };
  html += "<section id=\"warnings\">\n" + Heading(texts::kWarningsHeading);
  bool any = false;
  for (size_t r = 1; r < page.table.size(); ++r) {
    const std::vector<std::string>& cells = page.table[r].cells;
    if (!warned(cells)) continue;
    any = true;
    html += "<p class=\"warning\">" +
            HtmlEscaped(LocalizedFormat(
                texts::kScenarioWarnings, cells[0].c_str(),
                WarningSentences(header, cells, status_column, warnings_column).c_str())) +
            "</p>\n";
  }
  if (!any) html += "<p class=\"clear\">" + HtmlEscaped(Localized(texts::kNoWarnings)) + "</p>\n";
  html += "</section>\n";

  std::vector<ColumnLabel> labels;
  for (const std::string& column : header) labels.push_back(LabelOf(column));
  html += Heading(texts::kSweepHeading) + "<div class=\"wide\"><table id=\"sweep\">\n<tr>";
  for (const ColumnLabel& label : labels) html += HeadingCell(label.name, label.unit);
  html += HeadingCell(Localized(texts::kReportTitle), "") + "</tr>\n";
  for (size_t r = 1; r < page.table.size(); ++r) {
    const std::vector<std::string>& cells = page.table[r].cells;
    html += warned(cells) ? "<tr class=\"warned\">" : "<tr>";
    for (size_t c = 0; c < cells.size(); ++c) {
      // What a scenario ran as it was given; its results rounded for reading.
      const bool result = c >= first_result && c < labels.size();
      html += Cell(result ? ReadingText(cells[c], labels[c].unit_key) : cells[c], c >= 2);
    }
    if (page.scenario_report[r - 1]) {
      const std::string href = RelativeHref(cells[0] + "/" + kReportName);
      html += "<td><a href=\"" + HtmlEscaped(href) + "\">" +
              HtmlEscaped(Localized(texts::kScenarioReport)) + "</a></td>";
    } else {
      html += Cell(Localized(texts::kNoScenarioReport), false);
    }
    html += "</tr>\n";
  }
  html += "</table></div>\n";

  html += Heading(texts::kPicturesHeading);
  if (!page.picture_problem.empty()) html += "<p>" + HtmlEscaped(page.picture_problem) + "</p>\n";
  html += Pictures(page.pictures);
  html += Heading(texts::kFilesHeading) + Links({"SWEEP.csv"});
  return html + "</body>\n</html>\n";
}

}  // namespace tools
