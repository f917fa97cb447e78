// What a run of the engine makes of the liquid beyond its pipes' laws: how friction follows a
// changing flow, and what the liquid does where its pressure falls to that of its vapour.
#pragma once

namespace moc {

enum class FrictionModel {
  // The steady laws at each section's flow of the step before.
  kQuasiSteady,
  // The steady laws and Brunone's term of the flow's acceleration (unsteady_friction.h), which
  // damps the late waves of a real line as the quasi-steady laws do not.
  kUnsteady,
};

enum class CavitationModel {
  // The head of no section falls below the vapour pressure's and the flows go on as computed:
  // the lumped engine's rule, so that the two engines can be compared.
  kFloor,
  // The discrete vapour cavity model (cavities.h): a cavity opens at a section or node where the
  // head would fall below the vapour pressure's, holds the node there while it grows and shrinks
  // by the flows in and out, and collapses when its volume returns to zero.
  kVapourCavities,
};

// Pa, gauge: the lumped engine's floor of a node's pressure.
inline constexpr double kLumpedEngineFloor = -95'700;

struct PhysicsSettings {
  FrictionModel friction = FrictionModel::kQuasiSteady;
  CavitationModel cavitation = CavitationModel::kFloor;
  double vapour_pressure = kLumpedEngineFloor;  // Pa, gauge
};

}  // namespace moc
