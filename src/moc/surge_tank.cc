// The open surge tank's parameters.
#include "moc/surge_tank.h"

#include "console/message_catalog.h"
#include "moc/device_checks.h"

namespace moc {
namespace {

constexpr const char* kKind = console::Translatable("surge tank");

}  // namespace

void CheckSurgeTank(const SurgeTankParameters& tank) {
  RequirePositive(kKind, "area_m2", tank.area_m2);
  RequireNotNegative(kKind, "throttle_loss", tank.throttle_loss);
  if (tank.throttle_loss > 0)
    RequirePositive(kKind, "connection_diameter_m", tank.connection_diameter_m);
  if (tank.level_m && tank.overflow_m)
    RequireBelow(kKind, "level_m", *tank.level_m, "overflow_m", *tank.overflow_m);
  if (tank.level_m && tank.bottom_m)
    RequireBelow(kKind, "bottom_m", *tank.bottom_m, "level_m", *tank.level_m);
  if (tank.bottom_m && tank.overflow_m)
    RequireBelow(kKind, "bottom_m", *tank.bottom_m, "overflow_m", *tank.overflow_m);
}

SurgeTank::SurgeTank(const SurgeTankParameters& tank)
    : level_((CheckSurgeTank(tank), tank.area_m2),
             ConnectionResistance(tank.throttle_loss, tank.connection_diameter_m), tank.level_m,
             tank.overflow_m, tank.bottom_m, true) {}

const char* SurgeTank::Name() const { return kKind; }

}  // namespace moc
