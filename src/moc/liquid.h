// The liquid of a run and the constants that the engine's physics share.
#pragma once

namespace moc {

inline constexpr double kGravity = 9.81;  // m/s²

struct Liquid {
  double density = 1000;                                        // kg/m³
  double bulk_modulus = 2.1e9;                                  // Pa
  double kinematic_viscosity = 1e-6;                            // m²/s; 0 is an inviscid liquid
  double SpecificWeight() const { return density * kGravity; }  // N/m³: pressure per head
};

}  // namespace moc
