// A valve's law: its opening over time and what an opening lets through. Both are read as the
// conductance G of q = G·√ΔH (m³/s per √m), which falls to 0 where the valve shuts; the loss
// of an open valve is ΔH = q|q|/G².
#pragma once

#include "moc/table.h"

namespace moc {

// The opening τ (1 open, 0 shut) over time: a table of time when it has rows, otherwise a stroke
// from `start`: τ_f + (1 − τ_f)·(1 − t'/stroke)^shape over the stroke (t' the time since start),
// τ_f from start + stroke on. A stroke of 0 is an instant step to τ_f.
struct ValveOpening {
  double start = 0;   // s
  double stroke = 0;  // s
  double final_opening = 0;
  double shape = 1;
  Table table;  // s → τ

  double At(double time) const;
};

// What an opening lets through, in one of three forms: the loss coefficient ζ_open/τ² of the open
// valve's ζ (the loss grows as the square of the velocity through the opening, and that velocity
// as its inverse); a table of opening against ζ; or a table of opening against Kv (m³/h at a
// loss of 1 bar of water). Between the rows the conductance is linear in the opening, and below
// the first row it falls linearly to 0 at opening 0; above the last it is held.
struct ValveCharacteristic {
  enum class Form { kOpenLoss, kLossTable, kKvTable };
  Form form = Form::kOpenLoss;
  double diameter = 0;   // m: the bore ζ refers to (not used by Kv)
  double open_loss = 0;  // ζ at τ = 1, for kOpenLoss
  Table table;           // τ → ζ or Kv

  // Converts the table's rows into conductances once, before Conductance is asked.
  void Prepare();
  double Conductance(double opening) const;

 private:
  Table conductance_;  // τ → G, with a row at τ = 0
};

// The conductance G (m³/s per √m) of a Kv (m³/h of water at a loss of 1 bar).
double ConductanceOfKv(double kv);

}  // namespace moc
