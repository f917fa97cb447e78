// The shipped sets of Suter's curves and the choice among them.
#include "moc/suter_sets.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "moc/liquid.h"

namespace moc {

// suter_data_NAME.cc, each made from data/suter_NAME.csv.
extern const char kSuterData_radial[];

double SpecificSpeed(double speed_rpm, double flow_m3s, double head_m) {
  return speed_rpm * std::sqrt(flow_m3s) / std::pow(head_m, 0.75);
}

std::span<const SuterSet> ShippedSuterSets() {
  // The dimensionless ω·√Q/(g·H)^¾ (ω in rad/s) in SpecificSpeed's units.
  const double per_dimensionless = 30 / std::numbers::pi * std::pow(kGravity, 0.75);
  // Each set's specific speed as its file's header gives it.
  static const std::vector<SuterSet> sets = {
      {"radial", 0.46 * per_dimensionless,
       ParseSuterCurves(kSuterData_radial, "data/suter_radial.csv")},
  };
  return sets;
}

const SuterSet* FindSuterSet(std::string_view name) {
  for (const SuterSet& set : ShippedSuterSets()) {
    if (name == set.name) return &set;
  }
  return nullptr;
}

std::string SuterSetNames() {
  std::string names;
  for (const SuterSet& set : ShippedSuterSets()) {
    if (!names.empty()) names += ", ";
    names += set.name;
  }
  return names;
}

const SuterSet& NearestSuterSet(double specific_speed) {
  const std::span<const SuterSet> sets = ShippedSuterSets();
  const auto distance = [&](const SuterSet& set) {
    return std::fabs(std::log(specific_speed / set.specific_speed));
  };
  return *std::min_element(sets.begin(), sets.end(), [&](const SuterSet& a, const SuterSet& b) {
    return distance(a) < distance(b);
  });
}

}  // namespace moc
