// What pipesurge-plot draws, read from the files the programs leave in a run folder: the result
// tables REZULT.BAS and AUDAR.BAS, the envelope ENVELOPE.csv and the sweep table SWEEP.csv.
// A file that is not what its writer writes throws console::Error naming the file and the line
// (and the field or column) where it stops making sense.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "driver/parameter_table.h"
#include "filesys/file_source.h"
#include "tools/texts.h"

namespace tools {

// SWEEP.csv as the tools read it: a sweep of 10 000 scenarios is a few MB.
inline constexpr filesys::FileFormat kSweepTable{texts::kSweepKind, 64 << 20};
// ENVELOPE.csv, a line's or a network's: the envelope of a characteristics grid has a row of
// about 110 bytes per section, and a line of 100 000 pipes at least 200 000 sections. The name
// goes into the shared core's messages about the file, which are Russian in every language.
inline constexpr filesys::FileFormat kEnvelopeTable{"файл огибающей", 256 << 20};

// The file's bytes; a missing file is an error naming it.
std::string ReadWholeFile(const std::string& path, const filesys::FileFormat& format);

// A number as read: its text goes into the plot script unchanged, its value is checked.
struct Number {
  double value = 0;
  std::string text;
};
using NumberRow = std::vector<Number>;

// The whole text as a finite number in decimal or exponent form ("-12.5", ".5", "1.5E-004").
std::optional<double> ParseDecimal(std::string_view text);

// A row per segment: k, flow l/s, inlet pressure kPa, outlet pressure kPa.
std::vector<NumberRow> ReadRezult(const std::string& path);

// A row per sample: t s, Q1 Q2 Q3 l/s, P1 P2 P3 kPa, sample number.
std::vector<NumberRow> ReadAudar(const std::string& path);

// A row per node: node, p_max kPa, t of p_max s, p_min kPa, t of p_min s, q_max l/s, q_min l/s;
// then, when the table has them (the batch program's since it records chainages), chainage m,
// elevation m, head_max m, head_min m: kEnvelopeByChainageColumns in all.
inline constexpr size_t kEnvelopeByChainageColumns = 11;
// The report shows every node up to this many (the lumped engine's segments), beyond it the ends
// and the extremes.
inline constexpr size_t kFullEnvelopeRows = 301;
std::vector<NumberRow> ReadEnvelope(const std::string& path);

// DEVICES.csv: its header must be `header` (t_s, then each device's NAME.QUANTITY, as RUN.json
// has them); a row per sample of numbers.
std::vector<NumberRow> ReadDeviceSeries(const std::string& path,
                                        const std::vector<std::string>& header);

// The closing time, the fourth of the seven answers, read as the program reads an answer.
double ReadClosingTime(const std::string& path);

// A cell of the columns that say what a scenario ran: its text, and its value when it is a
// number (the settings "start" and the tables' files are words).
struct SweepInput {
  std::string text;
  std::optional<double> value;
};

struct SweepRow {
  int row = 0;  // of the file
  std::string folder;
  std::string status;  // "ok" or why the scenario failed
  // One per column of SweepTable::input_columns.
  std::vector<SweepInput> inputs;
  bool inputs_known = true;  // false only for a failed scenario with an empty input
  // Of a scenario run ok, in kPa: the highest valve-inlet pressure of a line's, the highest
  // pressure of any element of a network's.
  std::optional<Number> peak;
};

struct SweepTable {
  bool network = false;  // a sweep of network runs
  // What the scenarios ran: each parameter's column (driver::kParameters; a network's the
  // modulus alone), then those of the study settings the sweep gave and a network's swept event
  // fields, as SWEEP.csv names them.
  std::vector<std::string> input_columns;
  std::vector<SweepRow> rows;
};

// The header names folder, status and each parameter's column (driver::kParameters) in this
// order, then the settings' columns up to the first result (p1_max_kPa); p3_max_kPa among the
// results. A network sweep's, told by its column pressure_max_kPa: folder, status, the
// modulus's column, then the settings' and the event fields' columns up to pressure_max_kPa.
SweepTable ReadSweep(const std::string& path);

}  // namespace tools
