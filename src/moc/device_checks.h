// The refusals that the devices' parameters share: each names the device's kind and the
// parameter as its column is named in a table of devices, with the value in that column's unit.
#pragma once

#include <string_view>

namespace moc {

// How many SI units one unit of a column of the devices' table is: 1000 for a pressure in kPa
// (`set_pressure_kPa`), 1 for every other column, whose unit is the SI one the parameters keep.
double ColumnUnitInSi(std::string_view column);

// `kind` is a console::Translatable text ("air vessel"); `field` the column's name
// ("gas_volume_m3"), shown as it is; `value` in SI, shown in the column's unit. Each throws
// console::Error.
void RequirePositive(const char* kind, const char* field, double value);
void RequireNotNegative(const char* kind, const char* field, double value);
void RequireWithin(const char* kind, const char* field, double value, double low, double high);
// Two levels or pressures of one device in their order: `low` below `high`.
void RequireBelow(const char* kind, const char* low_field, double low, const char* high_field,
                  double high);

}  // namespace moc
