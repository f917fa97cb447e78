// A run folder read whole for the pictures and the report: the result tables, the envelope and
// the run record, checked against one another, so that files of two runs are not drawn as one.
#pragma once

#include <optional>
#include <string>

#include "tools/plot_script.h"
#include "tools/run_record_reader.h"

namespace tools {

struct RunFolder {
  RunData data;
  std::optional<RunRecord> record;
};

// REZULT.BAS and AUDAR.BAS always; ENVELOPE.csv and RUN.json when present, or always when
// `complete` (a batch run's folder). The closing comes from RUN.json's figures (where the valve
// began to close in the run), else from the fourth answer of answers.txt. Throws console::Error
// naming the file and what is wrong.
RunFolder ReadRunFolder(const std::string& folder, bool complete);

}  // namespace tools
