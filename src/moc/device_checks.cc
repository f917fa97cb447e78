// The shared refusals of the devices' parameters.
#include "moc/device_checks.h"

#include "console/error.h"
#include "console/message_catalog.h"

namespace moc {
namespace {

using console::Localized;
using console::LocalizedFormat;

// A value as the column it is named by holds it.
double Shown(const char* field, double value) { return value / ColumnUnitInSi(field); }

}  // namespace

double ColumnUnitInSi(std::string_view column) { return column.ends_with("_kPa") ? 1000 : 1; }

void RequirePositive(const char* kind, const char* field, double value) {
  if (value > 0) return;
  throw console::Error(LocalizedFormat("%s: %s must be greater than zero, not %g", Localized(kind),
                                       field, Shown(field, value)));
}

void RequireNotNegative(const char* kind, const char* field, double value) {
  if (value >= 0) return;
  throw console::Error(LocalizedFormat("%s: %s must not be negative, not %g", Localized(kind),
                                       field, Shown(field, value)));
}

void RequireWithin(const char* kind, const char* field, double value, double low, double high) {
  if (value >= low && value <= high) return;
  throw console::Error(LocalizedFormat("%s: %s must lie between %g and %g, not %g", Localized(kind),
                                       field, Shown(field, low), Shown(field, high),
                                       Shown(field, value)));
}

void RequireBelow(const char* kind, const char* low_field, double low, const char* high_field,
                  double high) {
  if (low < high) return;
  throw console::Error(LocalizedFormat("%s: %s (%g) must be below %s (%g)", Localized(kind),
                                       low_field, Shown(low_field, low), high_field,
                                       Shown(high_field, high)));
}

}  // namespace moc
