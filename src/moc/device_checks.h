// The refusals that the devices' parameters share: each names the device's kind and the
// parameter as its column will be named in a table of devices, with the value given.
#pragma once

namespace moc {

// `kind` is a console::Translatable text ("air vessel"); `field` the column's name
// ("gas_volume_m3"), shown as it is. Each throws console::Error.
void RequirePositive(const char* kind, const char* field, double value);
void RequireNotNegative(const char* kind, const char* field, double value);
void RequireWithin(const char* kind, const char* field, double value, double low, double high);
// Two levels or pressures of one device in their order: `low` below `high`.
void RequireBelow(const char* kind, const char* low_field, double low, const char* high_field,
                  double high);

}  // namespace moc
