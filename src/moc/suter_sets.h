// The published sets of a pump's complete characteristic that the library ships, one for each
// specific speed it has (data/suter_NAME.csv, each naming its source in its header), and the
// choice of one for a pump: the set its row names, or else the one nearest its specific speed.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "moc/suter_curves.h"

namespace moc {

struct SuterSet {
  const char* name;       // as the devices' column suter_set names it: "radial"
  double specific_speed;  // of the pump the set was measured on, as SpecificSpeed gives it
  SuterCurves curves;
};

// N·√Q/H^¾ with N in rpm, Q in m³/s and H in m, at a pump's rated point.
double SpecificSpeed(double speed_rpm, double flow_m3s, double head_m);

std::span<const SuterSet> ShippedSuterSets();

// The set of that name; none when no shipped set has it.
const SuterSet* FindSuterSet(std::string_view name);

// The names of the shipped sets, for a message: "radial".
std::string SuterSetNames();

// The set whose specific speed is nearest in ratio, for a specific speed above zero.
const SuterSet& NearestSuterSet(double specific_speed);

}  // namespace moc
