// The one-way surge tank's parameters.
#include "moc/one_way_tank.h"

#include "console/message_catalog.h"
#include "moc/device_checks.h"

namespace moc {
namespace {

constexpr const char* kKind = console::Translatable("one-way surge tank");

}  // namespace

void CheckOneWayTank(const OneWayTankParameters& tank) {
  RequirePositive(kKind, "area_m2", tank.area_m2);
  RequireNotNegative(kKind, "throttle_loss", tank.throttle_loss);
  if (tank.throttle_loss > 0)
    RequirePositive(kKind, "connection_diameter_m", tank.connection_diameter_m);
  if (tank.bottom_m) RequireBelow(kKind, "bottom_m", *tank.bottom_m, "level_m", tank.level_m);
}

OneWayTank::OneWayTank(const OneWayTankParameters& tank)
    : level_((CheckOneWayTank(tank), tank.area_m2),
             ConnectionResistance(tank.throttle_loss, tank.connection_diameter_m), tank.level_m,
             std::nullopt, tank.bottom_m, false) {}

const char* OneWayTank::Name() const { return kKind; }

}  // namespace moc
