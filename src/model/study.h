// What a study may change in a run beyond the seven parameters: the valve's closure law and the
// supply's pressure history. The documented run has neither (the model's pointers are null) and
// keeps its instant closure and its rise law; a study sets them once, before the run.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace pipesurge {

// A function of time given by rows (times strictly increasing), linear between rows and held
// before the first and after the last.
struct TimeTable {
  std::vector<double> time;
  std::vector<double> value;

  double At(double t) const {
    if (t <= time.front()) return value.front();
    if (t >= time.back()) return value.back();
    const size_t k = static_cast<size_t>(std::upper_bound(time.begin(), time.end(), t) -
                                         time.begin());  // time[k-1] < t < time[k]
    const double share = (t - time[k - 1]) / (time[k] - time[k - 1]);
    return value[k - 1] + (value[k] - value[k - 1]) * share;
  }
};

// The valve's opening τ (1 open, 0 shut) over time, either a stroke from the closing time or a
// table, and its loss coefficient ζ(τ) = ζ_open/τ²: the loss of a fitting grows as the square of
// the velocity through it, and that velocity as the inverse of the flow area.
struct ValveLaw {
  // A stroke: opening 1 until start, then τ_f + (1 − τ_f)·(1 − t'/stroke)^shape over the stroke
  // (t' the time since start), τ_f from start + stroke on. A stroke of 0 is an instant step to τ_f.
  double start = 0;
  double stroke = 0;
  double final_opening = 0;
  double shape = 1;
  // When not empty, the opening is this table of time instead.
  TimeTable table;

  double open_loss = 0;  // ζ_open, the coefficient of the valve fitting in the segment file
  double shut_time = std::numeric_limits<double>::infinity();  // from here on τ stays 0

  double Opening(double t) const {
    if (!table.time.empty()) return table.At(t);
    if (t < start) return 1;
    if (t >= start + stroke) return final_opening;
    return final_opening + (1 - final_opening) * std::pow(1 - (t - start) / stroke, shape);
  }

  // ζ for the opening at t, at most closed_loss (the shut valve's).
  double LossCoefficient(double t, double closed_loss) const {
    const double opening = Opening(t);
    if (opening <= 0 || open_loss >= closed_loss * opening * opening) return closed_loss;
    return open_loss / (opening * opening);
  }

  // Works out shut_time from the law: the end of a stroke to 0, or the first row of a table from
  // which every opening is 0; a law that never shuts keeps infinity.
  void FindShutTime() {
    shut_time = std::numeric_limits<double>::infinity();
    if (table.time.empty()) {
      if (final_opening == 0) shut_time = start + stroke;
      return;
    }
    for (size_t k = table.time.size(); k-- > 0 && table.value[k] == 0;) shut_time = table.time[k];
  }
};

}  // namespace pipesurge
