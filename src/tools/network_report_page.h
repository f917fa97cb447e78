// REPORT.html of a network run: its warnings first, the network and its rating, the events and
// the devices, the settings, the map, the extremes and the watched pressures as pictures, the
// few junctions and pipes of the highest and of the lowest pressure with their times, and links
// to the files; the same page, style and print as a line run's.
#pragma once

#include <string>
#include <vector>

#include "tools/network_run.h"
#include "tools/report_page.h"

namespace tools {

// The junctions and the pipes of the highest and of the lowest pressure the table shows.
inline constexpr size_t kExtremeRows = 5;

// The network as the title block names it: its file and how many elements of each kind.
std::string NetworkText(const NetworkRun& run);

std::string NetworkReportHtml(const TitleBlock& title, const std::string& folder,
                              const NetworkRun& run, bool has_map,
                              const std::vector<Picture>& pictures,
                              const std::vector<std::string>& files);

}  // namespace tools
