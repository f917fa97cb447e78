// The opening and the conductance of a valve.
#include "moc/valve_law.h"

#include <cmath>
#include <numbers>

#include "moc/liquid.h"
#include "moc/pipe.h"

namespace moc {
namespace {

// A ζ at the bore's area: q = A·√(2g/ζ)·√ΔH.
double ConductanceOfLoss(double loss_coefficient, double area) {
  return area * std::sqrt(2 * kGravity / loss_coefficient);
}

}  // namespace

// Kv in m³/h at 1 bar = 10⁵ Pa of water (1000 kg/m³): ΔH = (10⁵/(1000·g))·(3600·q/Kv)².
double ConductanceOfKv(double kv) { return kv / 3600 * std::sqrt(1000 * kGravity / 1e5); }

double ValveOpening::At(double time) const {
  if (!table.empty()) return table.At(time);
  if (time < start) return 1;
  if (time >= start + stroke) return final_opening;
  return final_opening + (1 - final_opening) * std::pow(1 - (time - start) / stroke, shape);
}

void ValveCharacteristic::Prepare() {
  conductance_ = {};
  if (form == Form::kOpenLoss) return;
  const double area = CircleArea(diameter);
  if (table.x.front() > 0) {
    conductance_.x.push_back(0);
    conductance_.y.push_back(0);
  }
  for (size_t k = 0; k < table.x.size(); ++k) {
    conductance_.x.push_back(table.x[k]);
    conductance_.y.push_back(form == Form::kKvTable ? ConductanceOfKv(table.y[k])
                                                    : ConductanceOfLoss(table.y[k], area));
  }
}

double ValveCharacteristic::Conductance(double opening) const {
  if (opening <= 0) return 0;
  if (form == Form::kOpenLoss) {
    return opening * ConductanceOfLoss(open_loss, CircleArea(diameter));
  }
  return conductance_.At(opening);
}

}  // namespace moc
