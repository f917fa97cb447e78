// Writing the report's page.
#include "tools/report_page.h"

#include <cstdio>

#include "console/message_catalog.h"
#include "driver/parameter_table.h"
#include "study/summary_text.h"
#include "study/texts.h"
#include "tools/html_text.h"
#include "tools/texts.h"

namespace tools {
namespace {

using console::Localized;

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
td.number { text-align: right; font-variant-numeric: tabular-nums; }
tr.warned td { background: #fde3e3; }
.wide { overflow-x: auto; } .wide th { word-break: break-all; }
figure { margin: 1em 0; } figure svg { width: 100%; height: auto; display: block; }
@media print {
  @page { size: A4; margin: 15mm; }
  body { margin: 0; max-width: none; padding: 0; font-size: 10pt; }
  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
  figure, tr, .warning { break-inside: avoid; }
  h2 { break-after: avoid; }
  .wide { overflow: visible; } .wide table { font-size: 6pt; }
  a { color: inherit; }
}
</style>
)";

std::string Head(const std::string& title) {
  return std::string("<!DOCTYPE html>\n<html lang=\"") + Localized(texts::kPageLanguage) +
         "\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + HtmlEscaped(title) + "</title>\n" +
         kStyle + "</head>\n<body>\n<h1>" + HtmlEscaped(title) + "</h1>\n";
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

std::string Shortest(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.8g", value);
  return buffer;
}

}  // namespace

std::string RunReportHtml(const std::string& folder, const RunFolder& run,
                          const std::vector<Picture>& pictures,
                          const std::vector<std::string>& files) {
  const RunRecord& record = *run.record;
  const std::vector<NumberRow>& envelope = *run.data.envelope;
  std::string html = Head(Localized(texts::kReportTitle));
  html += Paragraph(texts::kFolderLabel, folder);

  // The summary's lines as the batch program prints them: its warnings here, the rest below.
  const std::string summary = study::SummaryText(record.figures, static_cast<int>(envelope.size()));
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
  html += Paragraph(texts::kProgramLabel, record.program + " " + record.version);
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
            Cell(p.value ? Shortest(*p.value) : "—", true) + Cell(Localized(row.tool_unit), false) +
            Cell(Shortest(p.si), true) + "</tr>\n";
  }
  html += "</table>\n";
  if (!record.settings.empty()) {
    html += "<table>\n<tr><th colspan=\"2\">" + HtmlEscaped(Localized(texts::kSettingsHeading)) +
            "</th></tr>\n";
    for (const auto& [key, value] : record.settings) {
      html += "<tr>" + Cell(key, false) + Cell(value, true) + "</tr>\n";
    }
    html += "</table>\n";
  }

  html += Heading(texts::kPicturesHeading) + Pictures(pictures);

  html += Heading(texts::kEnvelopeHeading) + "<table>\n<tr>";
  for (const char* column : texts::kEnvelopeColumns)
    html += "<th>" + HtmlEscaped(Localized(column)) + "</th>";
  html += "</tr>\n";
  const auto warned_node = [&](int node) {
    for (int n : record.figures.floor.nodes) {
      if (n == node) return true;
    }
    if (record.figures.rating) {
      for (int n : record.figures.rating->nodes_above) {
        if (n == node) return true;
      }
    }
    return false;
  };
  for (const NumberRow& row : envelope) {
    const bool by_chainage = row.size() >= kEnvelopeByChainageColumns;
    html += warned_node(static_cast<int>(row[0].value)) ? "<tr class=\"warned\">" : "<tr>";
    html += Cell(row[0].text, true) + Cell(by_chainage ? row[7].text : "", true) +
            Cell(by_chainage ? row[8].text : "", true);
    for (int column = 1; column <= 4; ++column) html += Cell(row[column].text, true);
    html += Cell(by_chainage ? row[9].text : "", true) +
            Cell(by_chainage ? row[10].text : "", true) + "</tr>\n";
  }
  html += "</table>\n";

  html += Heading(texts::kFilesHeading) + Links(files);
  return html + "</body>\n</html>\n";
}

std::string SweepReportHtml(const SweepPage& page) {
  std::string html = Head(Localized(texts::kSweepReportTitle));
  html += Paragraph(texts::kFolderLabel, page.folder);
  const std::vector<std::string>& header = page.table.front().cells;
  int warnings_column = -1, status_column = -1;
  for (size_t c = 0; c < header.size(); ++c) {
    if (header[c] == "warnings") warnings_column = static_cast<int>(c);
    if (header[c] == "status") status_column = static_cast<int>(c);
  }
  // A scenario warns when it failed or its run counted a warning; the cells that say so follow
  // the warnings count in the table.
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
    std::string line = cells[0] + ":";
    const char* separator = " ";
    for (size_t c = 1; c < cells.size() && c < header.size(); ++c) {
      const bool is_status = static_cast<int>(c) == status_column;
      if ((is_status && cells[c] != "ok") ||
          (static_cast<int>(c) > warnings_column && warnings_column >= 0 && !cells[c].empty() &&
           cells[c] != "0")) {
        line += separator + header[c] + " = " + cells[c];
        separator = "; ";
      }
    }
    html += "<p class=\"warning\">" + HtmlEscaped(line) + "</p>\n";
  }
  if (!any) html += "<p class=\"clear\">" + HtmlEscaped(Localized(texts::kNoWarnings)) + "</p>\n";
  html += "</section>\n";

  html += Heading(texts::kSweepHeading) + "<div class=\"wide\"><table>\n<tr>";
  for (const std::string& column : header) html += "<th>" + HtmlEscaped(column) + "</th>";
  html += "<th>" + HtmlEscaped(Localized(texts::kReportTitle)) + "</th></tr>\n";
  for (size_t r = 1; r < page.table.size(); ++r) {
    const std::vector<std::string>& cells = page.table[r].cells;
    html += warned(cells) ? "<tr class=\"warned\">" : "<tr>";
    for (size_t c = 0; c < cells.size(); ++c) html += Cell(cells[c], c >= 2);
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
