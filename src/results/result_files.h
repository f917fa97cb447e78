// The two result tables of a run, REZULT.BAS (the final state of every segment) and AUDAR.BAS
// (the series sampled at the monitored points): fixed-width numbers under a quoted header, CR LF
// line ends, flows in l/s, pressures in kPa, times in s.
#pragma once

#include <string>

#include "model/model.h"

namespace results {

// Writes REZULT.BAS, closes it, then AUDAR.BAS, into `folder` ("" for the current one). The
// old files are replaced only once both new ones are complete on disk: a run that fails while
// writing leaves the earlier pair as it was.
void WriteResultFiles(const pipesurge::Model& model, const std::string& folder = "");

}  // namespace results
