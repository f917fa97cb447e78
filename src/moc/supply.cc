// The supply's pressure history and its node.
#include "moc/supply.h"

#include <utility>

#include "console/message_catalog.h"

namespace moc {

double PressureHistory::At(double time) const {
  if (!table.empty()) return table.At(time);
  if (rise_time <= 0 || time >= rise_time) return final_pressure;
  return start_pressure + (final_pressure - start_pressure) * (time / rise_time);
}

Supply::Supply(const Liquid& liquid, double elevation, PressureHistory history)
    : specific_weight_(liquid.SpecificWeight()),
      elevation_(elevation),
      history_(std::move(history)) {
  if (!history_.table.empty()) CheckTable(history_.table, console::Translatable("supply pressure"));
}

double Supply::Head(double time) const { return elevation_ + history_.At(time) / specific_weight_; }

void Supply::Solve(double time, std::span<const PipeEnd> ends, NodeAnswer& answer) {
  answer.head = Head(time);
  for (size_t k = 0; k < ends.size(); ++k) answer.flows[k] = ends[k].FlowAtHead(answer.head);
}

const char* Supply::Name() const { return console::Translatable("supply"); }

}  // namespace moc
