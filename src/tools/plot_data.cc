// Reading the run folder's result files for the pictures.
#include "tools/plot_data.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "console/cp866.h"
#include "console/error.h"
#include "console/message_catalog.h"
#include "driver/parameter_dialog.h"
#include "filesys/file_source.h"
#include "textio/csv.h"
#include "textio/number_syntax.h"

namespace tools {
namespace {

using console::Localized;
using console::LocalizedFormat;
using textio::CsvRecord;
using textio::ReadCsv;

constexpr char kRezultHeader[] = "\"      k           Q          P1          P2    \"";
constexpr char kAudarHeader[] =
    "\"     t        Q1        Q2        Q3        P1        P2        P3         k\"";
constexpr char kEnvelopeHeader[] =
    "node,p_max_kPa,t_p_max_s,p_min_kPa,t_p_min_s,q_max_l_s,q_min_l_s";
constexpr int kFirstParameterColumn = 2;  // after folder and status
constexpr char kFirstResultColumn[] = "p1_max_kPa";
constexpr char kP3MaxColumn[] = "p3_max_kPa";
constexpr char kNetworkPeakColumn[] = "pressure_max_kPa";
constexpr int kModulus = static_cast<int>(driver::Parameter::kElasticModulus);
constexpr const char* kNoDataLine = console::Translatable("not a single line of data");

// A size far above what the programs write: 4000 samples of AUDAR.BAS are some 330 KB. The name
// goes into the shared core's messages about the file (too large, not a regular file), which
// are Russian in every language.
constexpr filesys::FileFormat kResultTable{"файл результатов", 4 << 20};

[[noreturn]] void FailAtLine(const std::string& path, int line, const std::string& problem) {
  throw console::Error(LocalizedFormat("%s: line %d: %s", path.c_str(), line, problem.c_str()));
}

// The lines of a text file with CR LF (or LF) line ends; the last one must be ended too, or the
// file was cut off while it was written or copied.
std::vector<std::string> Lines(const std::string& path, const std::string& contents) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < contents.size()) {
    const size_t end = contents.find('\n', start);
    if (end == std::string::npos) {
      FailAtLine(
          path, static_cast<int>(lines.size()) + 1,
          Localized(
              "the line is cut off: the file ends without a line end (not written to the end?)"));
    }
    std::string line = contents.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// A table of fixed-width fields as the result files are written: each value right-aligned in
// its field, or, when it does not fit, "%" and its free form ending with a blank, which pushes
// the rest of the line to the right. Fields may touch: a full field has no blank before it.
std::vector<NumberRow> ReadFixedWidth(const std::string& path, const char* header, int fields,
                                      size_t width, int sample_column) {
  const std::vector<std::string> lines = Lines(path, ReadWholeFile(path, kResultTable));
  if (lines.empty()) throw console::Error(LocalizedFormat("%s: the file is empty", path.c_str()));
  if (lines[0] != header) {
    FailAtLine(path, 1,
               LocalizedFormat("expected the header %s, read %s", header,
                               console::PrintableText(lines[0]).c_str()));
  }
  if (lines.size() == 1) FailAtLine(path, 2, Localized(kNoDataLine));
  std::vector<NumberRow> rows;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const int line_number = static_cast<int>(i) + 1;
    NumberRow row;
    size_t at = 0;
    for (int field = 1; field <= fields; ++field) {
      std::string text;
      if (at < line.size() && line[at] == '%') {
        const size_t blank = line.find(' ', at);
        if (blank == std::string::npos) {
          FailAtLine(path, line_number,
                     LocalizedFormat("field %d: a «%%…» entry without a blank at its end", field));
        }
        text = line.substr(at + 1, blank - at - 1);
        at = blank + 1;
      } else {
        if (at + width > line.size()) {
          FailAtLine(
              path, line_number,
              LocalizedFormat("expected %d numbers of %zu characters, the line ends in field %d",
                              fields, width, field));
        }
        text = line.substr(at, width);
        text.erase(0, text.find_first_not_of(' '));
        at += width;
      }
      const std::optional<double> value = ParseDecimal(text);
      if (!value) {
        FailAtLine(path, line_number,
                   LocalizedFormat("field %d: not a number «%s»", field,
                                   console::PrintableText(text).c_str()));
      }
      row.push_back({*value, text});
    }
    if (at != line.size()) {
      FailAtLine(path, line_number,
                 LocalizedFormat("extra text after %d numbers «%s»", fields,
                                 console::PrintableText(line.substr(at)).c_str()));
    }
    const double expected = static_cast<double>(i);
    if (row[sample_column].value != expected) {
      FailAtLine(
          path, line_number,
          LocalizedFormat("line number %s, expected %zu", row[sample_column].text.c_str(), i));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string JoinCells(const std::vector<std::string>& cells) {
  std::string line;
  for (size_t i = 0; i < cells.size(); ++i) line += (i ? "," : "") + cells[i];
  return line;
}

// The records of a CSV table, its header row first; an empty file is refused.
std::vector<CsvRecord> ReadRecords(const std::string& path, const filesys::FileFormat& format) {
  std::vector<CsvRecord> records = ReadCsv(ReadWholeFile(path, format), ',', path);
  if (records.empty()) throw console::Error(LocalizedFormat("%s: the file is empty", path.c_str()));
  return records;
}

[[noreturn]] void FailAtCell(const std::string& path, const CsvRecord& record, int column,
                             const std::string& problem) {
  throw console::Error(LocalizedFormat("%s: line %d, column %d: %s", path.c_str(), record.line,
                                       column + 1, problem.c_str()));
}

Number CellNumber(const std::string& path, const CsvRecord& record, int column, const char* name) {
  const std::string& text = record.cells[column];
  const std::optional<double> value = ParseDecimal(text);
  if (!value)
    FailAtCell(
        path, record, column,
        LocalizedFormat("%s: not a number «%s»", name, console::PrintableText(text).c_str()));
  return {*value, text};
}

void ExpectCells(const std::string& path, const CsvRecord& record, size_t count) {
  if (record.cells.size() != count) {
    FailAtLine(path, record.line,
               LocalizedFormat("expected %zu cells, read %zu", count, record.cells.size()));
  }
}

}  // namespace

std::string ReadWholeFile(const std::string& path, const filesys::FileFormat& format) {
  std::optional<std::string> contents = filesys::ReadRegularFile(path, format);
  if (!contents) throw console::Error(LocalizedFormat("%s: file not found", path.c_str()));
  return std::move(*contents);
}

std::optional<double> ParseDecimal(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::vector<NumberRow> ReadRezult(const std::string& path) {
  return ReadFixedWidth(path, kRezultHeader, 4, 12, 0);
}

std::vector<NumberRow> ReadAudar(const std::string& path) {
  return ReadFixedWidth(path, kAudarHeader, 8, 10, 7);
}

std::vector<NumberRow> ReadEnvelope(const std::string& path) {
  static const char* const names[] = {"node",      "p_max_kPa", "t_p_max_s", "p_min_kPa",
                                      "t_p_min_s", "q_max_l_s", "q_min_l_s"};
  // The pictures take the leading seven columns; the columns after them (where the node lies,
  // its heads) came later, and a table without them is still drawn.
  std::vector<CsvRecord> records = ReadRecords(path, kEnvelopeTable);
  const std::vector<std::string>& header = records[0].cells;
  if (header.size() < std::size(names) ||
      !std::equal(std::begin(names), std::end(names), header.begin())) {
    FailAtLine(path, 1,
               LocalizedFormat("expected a header starting with %s, read %s", kEnvelopeHeader,
                               console::PrintableText(JoinCells(header)).c_str()));
  }
  static const char* const chainage_names[] = {"chainage_m", "elevation_m", "head_max_m",
                                               "head_min_m"};
  const bool by_chainage =
      header.size() >= kEnvelopeByChainageColumns &&
      std::equal(std::begin(chainage_names), std::end(chainage_names), header.begin() + 7);
  const size_t columns = header.size();
  records.erase(records.begin());
  std::vector<NumberRow> rows;
  for (const CsvRecord& record : records) {
    ExpectCells(path, record, columns);
    NumberRow row;
    for (int column = 0; column < 7; ++column) {
      row.push_back(CellNumber(path, record, column, names[column]));
    }
    if (by_chainage) {
      for (size_t column = 7; column < kEnvelopeByChainageColumns; ++column) {
        row.push_back(
            CellNumber(path, record, static_cast<int>(column), chainage_names[column - 7]));
      }
    }
    if (row[0].value != static_cast<double>(rows.size() + 1)) {
      FailAtCell(path, record, 0,
                 LocalizedFormat("node %s, expected %zu", row[0].text.c_str(), rows.size() + 1));
    }
    rows.push_back(std::move(row));
  }
  if (rows.empty()) FailAtLine(path, 2, Localized(kNoDataLine));
  return rows;
}

std::vector<NumberRow> ReadDeviceSeries(const std::string& path,
                                        const std::vector<std::string>& header) {
  std::vector<CsvRecord> records = ReadRecords(path, kEnvelopeTable);
  if (records[0].cells != header) {
    FailAtLine(path, 1,
               LocalizedFormat("expected the header %s as RUN.json names the devices, read %s: "
                               "files of different runs?",
                               JoinCells(header).c_str(),
                               console::PrintableText(JoinCells(records[0].cells)).c_str()));
  }
  records.erase(records.begin());
  std::vector<NumberRow> rows;
  for (const CsvRecord& record : records) {
    ExpectCells(path, record, header.size());
    NumberRow row;
    for (size_t column = 0; column < header.size(); ++column) {
      row.push_back(CellNumber(path, record, static_cast<int>(column), header[column].c_str()));
    }
    rows.push_back(std::move(row));
  }
  if (rows.empty()) FailAtLine(path, 2, Localized(kNoDataLine));
  return rows;
}

double ReadClosingTime(const std::string& path) {
  const std::string contents = ReadWholeFile(path, driver::kAnswersFileFormat);
  // The fourth line, as the program reads a piped answer: up to the line feed, a CR before it
  // dropped; a missing line is an empty answer.
  size_t start = 0;
  for (int line = 1; line < 4; ++line) {
    const size_t end = contents.find('\n', start);
    if (end == std::string::npos) return 0;
    start = end + 1;
  }
  std::string answer = contents.substr(start, contents.find('\n', start) - start);
  if (!answer.empty() && answer.back() == '\r') answer.pop_back();
  return static_cast<double>(textio::ParseAnswer(answer));
}

SweepTable ReadSweep(const std::string& path) {
  std::vector<CsvRecord> records = ReadRecords(path, kSweepTable);
  const std::vector<std::string>& header = records[0].cells;
  SweepTable table;
  table.network = std::find(header.begin(), header.end(), kNetworkPeakColumn) != header.end();
  std::vector<std::string> leading = {"folder", "status"};
  for (const driver::ParameterRow& parameter : driver::kParameters) {
    // A network's liquid is its file's: of the parameters its runs read the modulus alone.
    if (!table.network || &parameter == &driver::kParameters[kModulus]) {
      leading.push_back(parameter.csv_column);
    }
  }
  const auto settings_start = header.begin() + std::min(header.size(), leading.size());
  // The settings' columns end where the results begin: at p1_max_kPa, or at p3_max_kPa in a
  // table cut down to the one result drawn; a network's at its highest pressure.
  const char* const peak_column = table.network ? kNetworkPeakColumn : kP3MaxColumn;
  const auto results_start = std::find_if(settings_start, header.end(), [&](const std::string& c) {
    return table.network ? c == peak_column : c == kFirstResultColumn || c == peak_column;
  });
  const auto peak = std::find(results_start, header.end(), peak_column);
  if (!std::equal(leading.begin(), leading.end(), header.begin(), settings_start) ||
      peak == header.end()) {
    FailAtLine(path, 1,
               LocalizedFormat("expected the header %s,… with %s among the results, read %s",
                               JoinCells(leading).c_str(), peak_column,
                               console::PrintableText(JoinCells(header)).c_str()));
  }
  table.input_columns.assign(header.begin() + kFirstParameterColumn, results_start);
  const int peak_index = static_cast<int>(peak - header.begin());
  const size_t parameter_columns = leading.size() - kFirstParameterColumn;
  records.erase(records.begin());
  for (const CsvRecord& record : records) {
    ExpectCells(path, record, header.size());
    SweepRow row;
    row.row = record.line;
    row.folder = record.cells[0];
    row.status = record.cells[1];
    for (size_t c = 0; c < table.input_columns.size(); ++c) {
      const int column = kFirstParameterColumn + static_cast<int>(c);
      const std::string& text = record.cells[column];
      // A scenario whose answer could not be stored as a value failed, and has no value there.
      if (row.status != "ok" && text.empty()) {
        row.inputs_known = false;
        row.inputs.push_back({});
        continue;
      }
      if (c < parameter_columns) {
        row.inputs.push_back(
            {text, CellNumber(path, record, column, header[column].c_str()).value});
      } else {
        row.inputs.push_back({text, ParseDecimal(text)});
      }
    }
    if (row.status == "ok") row.peak = CellNumber(path, record, peak_index, peak_column);
    table.rows.push_back(std::move(row));
  }
  if (table.rows.empty()) FailAtLine(path, 2, Localized(kNoDataLine));
  return table;
}

}  // namespace tools
