// The log of a run's cavities.
#include "moc/cavities.h"

#include <algorithm>
#include <cmath>

namespace moc {

void CavityLog::Clear(size_t place_count, double specific_weight) {
  specific_weight_ = specific_weight;
  cavities_.clear();
  open_.assign(place_count, -1);
  last_.assign(place_count, -1);
  followed_.clear();
}

void CavityLog::Open(size_t place, const Cavity& where, double time) {
  open_[place] = static_cast<int64_t>(cavities_.size());
  cavities_.push_back(where);
  cavities_.back().opened = time;
}

void CavityLog::Grow(size_t place, double volume) {
  Cavity& cavity = cavities_[static_cast<size_t>(open_[place])];
  cavity.most_volume = std::max(cavity.most_volume, volume);
}

void CavityLog::Collapse(size_t place, double time, double head) {
  Cavity& cavity = cavities_[static_cast<size_t>(open_[place])];
  cavity.collapsed = time;
  cavity.head_after_collapse = -INFINITY;
  Raise(cavity, head);
  followed_.push_back(place);  // its opening took it off the list
  last_[place] = open_[place];
  open_[place] = -1;
}

void CavityLog::Raise(Cavity& cavity, double head) const {
  if (!(head > cavity.head_after_collapse)) return;
  cavity.head_after_collapse = head;
  cavity.pressure_after_collapse = specific_weight_ * (head - cavity.elevation);
}

const Cavity* CavityLog::Largest() const {
  const auto largest = std::max_element(
      cavities_.begin(), cavities_.end(),
      [](const Cavity& a, const Cavity& b) { return a.most_volume < b.most_volume; });
  return largest == cavities_.end() ? nullptr : &*largest;
}

}  // namespace moc
