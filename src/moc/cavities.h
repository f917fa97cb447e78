// The vapour cavities of a run of the discrete vapour cavity model (Bergant, Simpson and
// Tijsseling 2006; Wylie and Streeter): where each opened, how large it grew, when it collapsed
// and the pressure that followed, for the run record and its warnings. The engine
// (transient.h) does the cavities' physics and tells the log what happened.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace moc {

// One cavity's life at one place, a grid section or a node, from its opening to its collapse.
struct Cavity {
  int pipe = -1;         // a section's pipe, from 0; −1 at a node
  int64_t section = -1;  // a section's grid section; −1 at a node
  int node = -1;         // a node, from 0; −1 at a section
  // At the node of an element in line, the side: 0 upstream (a pump's suction), 1 downstream;
  // −1 at a section or at a node without sides.
  int side = -1;
  double chainage = 0;   // m: the lengths of the pipes before the place's, plus its distance in it
  double elevation = 0;  // m
  double opened = 0;     // s
  double most_volume = 0;           // m³
  std::optional<double> collapsed;  // s; none while it is open at the end of the run
  // The highest head at the place from the collapse until a cavity opens there again or the run
  // ends, and its gauge pressure: the collapse's own jump is only part of a step, and the
  // pulse that follows it within a wave's round trip is what loads the pipe.
  double head_after_collapse = 0;      // m
  double pressure_after_collapse = 0;  // Pa
};

// The cavities of a run in the order they opened. A place is a section's index, or a node's
// after all the sections (section_count + node), or the downstream side of an element in line's
// node after all the nodes (section_count + node_count + node).
class CavityLog {
 public:
  // specific_weight: ρ·g, N/m³, for the pressures.
  void Clear(size_t place_count, double specific_weight);
  bool IsOpen(size_t place) const { return open_[place] >= 0; }
  // A cavity opens at the place, which none holds, at `time`; `where` says where it is.
  void Open(size_t place, const Cavity& where, double time);
  // The place's open cavity has the volume.
  void Grow(size_t place, double volume);
  // The place's open cavity has collapsed, leaving the head.
  void Collapse(size_t place, double time, double head);
  // After each step: the head of each place where a cavity has collapsed and none opened since,
  // head_of(place).
  template <typename HeadOf>
  void FollowCollapses(const HeadOf& head_of) {
    for (size_t k = 0; k < followed_.size();) {
      const size_t place = followed_[k];
      if (last_[place] < 0 || open_[place] >= 0) {  // opened again: the next cavity's
        followed_[k] = followed_.back();
        followed_.pop_back();
        continue;
      }
      Raise(cavities_[static_cast<size_t>(last_[place])], head_of(place));
      ++k;
    }
  }

  std::span<const Cavity> cavities() const { return cavities_; }
  // The largest of them all; none without a cavity.
  const Cavity* Largest() const;

 private:
  void Raise(Cavity& cavity, double head) const;

  double specific_weight_ = 0;
  std::vector<Cavity> cavities_;
  std::vector<int64_t> open_;     // per place: the index of its open cavity, −1 without
  std::vector<int64_t> last_;     // per place: the index of its last collapsed cavity, −1 without
  std::vector<size_t> followed_;  // the places whose last cavity has collapsed
};

}  // namespace moc
