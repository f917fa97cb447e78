// The network file's units and their factors to SI.
#include "network/units.h"

#include <strings.h>

#include <array>

namespace network {
namespace {

constexpr double kFoot = 0.3048;                             // m
constexpr double kInch = 0.0254;                             // m
constexpr double kUsGallon = 3.785411784e-3;                 // m³
constexpr double kImperialGallon = 4.54609e-3;               // m³
constexpr double kAcreFoot = 43560 * kFoot * kFoot * kFoot;  // m³
constexpr double kMinute = 60, kHour = 3600, kDay = 86400;   // s
constexpr double kHorsepower = 745.69987158227022;           // W, mechanical
constexpr double kPsi = 6894.757293168361;                   // Pa

struct Named {
  const char* name;
  int value;
};

constexpr std::array<Named, 10> kFlowUnits{{{"CFS", static_cast<int>(FlowUnit::kCFS)},
                                            {"GPM", static_cast<int>(FlowUnit::kGPM)},
                                            {"MGD", static_cast<int>(FlowUnit::kMGD)},
                                            {"IMGD", static_cast<int>(FlowUnit::kIMGD)},
                                            {"AFD", static_cast<int>(FlowUnit::kAFD)},
                                            {"LPS", static_cast<int>(FlowUnit::kLPS)},
                                            {"LPM", static_cast<int>(FlowUnit::kLPM)},
                                            {"MLD", static_cast<int>(FlowUnit::kMLD)},
                                            {"CMH", static_cast<int>(FlowUnit::kCMH)},
                                            {"CMD", static_cast<int>(FlowUnit::kCMD)}}};

constexpr std::array<Named, 3> kPressureUnits{{{"PSI", static_cast<int>(PressureUnit::kPsi)},
                                               {"KPA", static_cast<int>(PressureUnit::kKilopascal)},
                                               {"METERS", static_cast<int>(PressureUnit::kMetre)}}};

template <size_t N>
std::optional<int> Find(const std::array<Named, N>& table, std::string_view name) {
  for (const Named& entry : table) {
    if (name.size() == std::char_traits<char>::length(entry.name) &&
        strncasecmp(name.data(), entry.name, name.size()) == 0) {
      return entry.value;
    }
  }
  return std::nullopt;
}

double FlowFactor(FlowUnit unit) {
  switch (unit) {
    case FlowUnit::kCFS:
      return kFoot * kFoot * kFoot;
    case FlowUnit::kGPM:
      return kUsGallon / kMinute;
    case FlowUnit::kMGD:
      return 1e6 * kUsGallon / kDay;
    case FlowUnit::kIMGD:
      return 1e6 * kImperialGallon / kDay;
    case FlowUnit::kAFD:
      return kAcreFoot / kDay;
    case FlowUnit::kLPS:
      return 1e-3;
    case FlowUnit::kLPM:
      return 1e-3 / kMinute;
    case FlowUnit::kMLD:
      return 1e6 * 1e-3 / kDay;
    case FlowUnit::kCMH:
      return 1 / kHour;
    case FlowUnit::kCMD:
      return 1 / kDay;
  }
  return 1;
}

}  // namespace

std::optional<FlowUnit> FlowUnitNamed(std::string_view name) {
  if (auto value = Find(kFlowUnits, name)) return static_cast<FlowUnit>(*value);
  return std::nullopt;
}

std::optional<PressureUnit> PressureUnitNamed(std::string_view name) {
  if (auto value = Find(kPressureUnits, name)) return static_cast<PressureUnit>(*value);
  return std::nullopt;
}

bool IsUsCustomary(FlowUnit unit) {
  return unit == FlowUnit::kCFS || unit == FlowUnit::kGPM || unit == FlowUnit::kMGD ||
         unit == FlowUnit::kIMGD || unit == FlowUnit::kAFD;
}

PressureUnit DefaultPressureUnit(FlowUnit unit) {
  return IsUsCustomary(unit) ? PressureUnit::kPsi : PressureUnit::kMetre;
}

UnitFactors FactorsOf(FlowUnit flow, PressureUnit pressure) {
  UnitFactors factors;
  factors.flow = FlowFactor(flow);
  if (IsUsCustomary(flow)) {
    factors.length = kFoot;
    factors.pipe_diameter = kInch;
    factors.tank_diameter = kFoot;
    factors.volume = kFoot * kFoot * kFoot;
    factors.darcy_roughness = 1e-3 * kFoot;
    factors.power = kHorsepower;
  } else {
    factors.pipe_diameter = 1e-3;
    factors.darcy_roughness = 1e-3;
    factors.power = 1e3;
  }
  switch (pressure) {
    case PressureUnit::kPsi:
      factors.pressure = kPsi;
      break;
    case PressureUnit::kKilopascal:
      factors.pressure = 1e3;
      break;
    case PressureUnit::kMetre:
      factors.pressure = kWaterDensity * kGravity;
      break;
  }
  return factors;
}

}  // namespace network
