// SWEEP.csv of a sweep of network runs. A network has no segment line: of the line's columns its
// table keeps what a network run reads (the modulus and the study settings given), adds the
// swept fields of its events, and gives what its run finds (the extremes by element and the
// warnings), so that no column of the line's stands there as a result of 0.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/network_options.h"
#include "batch/network_results.h"
#include "batch/study_settings.h"
#include "batch/sweep.h"

namespace batch {

// The columns after folder, status, the modulus (its parameter's csv_column), a column for each
// study setting given or swept, one for each device's column given or swept
// (vessel1.gas_volume_m3) and one for each swept event field (event1.start_s, in the order
// swept): the highest and the lowest pressure of any element with the element and the time each
// was first reached, then the warnings' count, the elements at the vapour pressure's floor, those
// above the rating and the margin to it (empty without a rating).
inline constexpr std::array<const char*, 10> kNetworkSweepResultColumns = {
    "pressure_max_kPa",      "pressure_max_element", "pressure_max_t_s", "pressure_min_kPa",
    "pressure_min_element",  "pressure_min_t_s",     "warnings",         "floor_elements",
    "rating_elements_above", "rating_margin_kPa"};

// The event fields a scenario gives its run, each with its value as swept.
using EventFieldValues = std::vector<std::pair<EventField, std::string>>;
EventFieldValues ScenarioEventFields(const Scenario& scenario);

// The header row, with its line end; only the fields' names are read.
std::string NetworkSweepHeader(const StudySettings& settings, const EventFieldValues& fields);

// One row with its line end: the modulus as the dialog reads an answer (empty where it cannot
// be read), the settings and the event fields as typed, and the results (empty without figures).
std::string NetworkSweepRow(std::string_view folder, std::string_view status,
                            const std::string& modulus, const StudySettings& settings,
                            const EventFieldValues& fields, const NetworkFigures* figures);

}  // namespace batch
