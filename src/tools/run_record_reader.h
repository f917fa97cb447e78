// RUN.json read back for the pictures and the report: the parameters, the settings and the
// run's figures and warnings as the batch program computed them. A member that is missing or of
// the wrong kind throws console::Error naming the file and the member.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "study/device_facts.h"
#include "study/run_figures.h"
#include "tools/json_value.h"

namespace tools {

struct RecordedParameter {
  std::string option;           // "close"
  std::string name;             // "время закрытия задвижки"
  std::string unit;             // of the value
  std::optional<double> value;  // in the dialog's units
  double si = 0;
};

struct RunRecord {
  std::string program, version, segment_folder;
  std::string engine;                         // "" when the record names none
  std::vector<RecordedParameter> parameters;  // one per row of driver::kParameters, in its order
  std::vector<std::pair<std::string, std::string>> settings;  // key, value as written
  study::RunFigures figures;
  // The characteristics engine's grid sections, each a node of ENVELOPE.csv; none for the lumped
  // engine (and in a record that has no "grid"), whose nodes are its segments.
  std::optional<long long> grid_sections;
  long long grid_pipes = 0;  // the pipes of that grid
  // The devices of a characteristics run with --devices, with their extremes; none otherwise.
  std::vector<study::DeviceFacts> devices;

  // The parameter of that option, or none.
  const RecordedParameter* Parameter(const std::string& option) const;
};

inline constexpr char kRunRecordName[] = "RUN.json";

RunRecord ReadRunRecord(const std::string& path);

// A setting as the report shows it: a number as written, a list with its items, an object only
// as one.
std::string SettingText(const JsonValue& value);

// The record as a JSON object, for a reader of members that ReadRunRecord leaves to others.
JsonValue ReadRunRecordDocument(const std::string& path);

}  // namespace tools
