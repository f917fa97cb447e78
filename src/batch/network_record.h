// RUN.json of a network run: the members a line run has where they mean something for a
// network (program, settings, parameters, figures, warnings, grid, cavities) and "network": the
// file, its counts, the rating, the map (nodes with their coordinates, links with their
// vertices), the events, the devices and the watched elements.
#pragma once

#include <string>
#include <string_view>

#include "batch/network_results.h"
#include "batch/network_run.h"
#include "batch/options.h"
#include "moc/transient.h"

namespace batch {

std::string NetworkRunRecordJson(const Options& options, const PreparedNetwork& prepared,
                                 const moc::Transient& engine, const NetworkResults& results,
                                 const NetworkFigures& figures, std::string_view version);

}  // namespace batch
