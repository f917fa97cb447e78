// The units of a network file: its flow unit decides the rest (US customary or SI), and each
// quantity the file gives is turned into SI by one factor of this table.
#pragma once

#include <optional>
#include <string_view>

namespace network {

// Standard gravity, m/s².
inline constexpr double kGravity = 9.80665;
// Water's density, kg/m³, against which the file's specific gravity is given.
inline constexpr double kWaterDensity = 1000.0;

enum class FlowUnit { kCFS, kGPM, kMGD, kIMGD, kAFD, kLPS, kLPM, kMLD, kCMH, kCMD };

// The pressure unit of the file's pressure settings.
enum class PressureUnit { kPsi, kKilopascal, kMetre };

// The unit named in [OPTIONS] UNITS (any case), or nothing.
std::optional<FlowUnit> FlowUnitNamed(std::string_view name);
std::optional<PressureUnit> PressureUnitNamed(std::string_view name);

bool IsUsCustomary(FlowUnit unit);
// The pressure unit a file has without a PRESSURE option.
PressureUnit DefaultPressureUnit(FlowUnit unit);

// The factors from the file's values to SI.
struct UnitFactors {
  double flow = 1;             // → m³/s
  double length = 1;           // lengths, elevations, heads, levels → m
  double pipe_diameter = 1;    // a pipe's or valve's diameter (in or mm) → m
  double tank_diameter = 1;    // ft or m → m
  double volume = 1;           // ft³ or m³ → m³
  double darcy_roughness = 1;  // millifeet or mm → m
  double power = 1;            // hp or kW → W
  double pressure = 1;         // psi, kPa or m of water → Pa
};

UnitFactors FactorsOf(FlowUnit flow, PressureUnit pressure);

}  // namespace network
