// The few lines a batch run prints of its figures: the warnings first, then the highest and
// lowest pressure with where and when, the surge beside the Joukowsky estimate, the wave.
#pragma once

#include <string>
#include <vector>

#include "study/run_figures.h"

namespace study {

// Node numbers in order as runs: "2–14, 20, 31–99".
std::string NodeRanges(const std::vector<int>& nodes);

// "cavity at 1 180 m: 0.31 m³ at most, collapsed at 14.2 s, 4 120 kPa after the collapse", in
// the user's language; a cavity still open at the end says when it opened instead.
std::string CavityWarning(const CavityFigures& largest);

// Each line with its line end; UTF-8.
std::string SummaryText(const RunFigures& figures, int node_count);

}  // namespace study
