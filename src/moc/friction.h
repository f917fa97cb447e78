// The friction laws of the program's pipes and fittings, as double formulas: the laminar law
// 64/Re up to Re = 2320, Blasius' 0.316/Re^0.25 up to Re = 20·D/Δ, Altshul's rough-pipe law
// 0.11·(Δ/D + 68/Re)^0.25 beyond, and a fitting's ζ + 150/Re velocity heads. Velocities below
// 0.0001 m/s and Reynolds numbers below 1 count as those floors, so that a pipe at rest keeps a
// finite law. The engine's loop and the steady start both take them from here.
#pragma once

#include <cmath>
#include <limits>

#include "moc/liquid.h"
#include "moc/pipe.h"

namespace moc {

inline constexpr double kLaminarReynolds = 2320;
inline constexpr double kBlasiusRange = 20;       // Blasius holds up to this times D/Δ
inline constexpr double kLeastVelocity = 0.0001;  // m/s
inline constexpr double kLeastReynolds = 1;
inline constexpr double kFittingLaminarShare = 150;

// What the laws need of one bore, worked out once: Re = |Q|·reynolds_per_flow.
struct Bore {
  double area = 0;                // m²
  double reynolds_per_flow = 0;   // s/m³; infinite for an inviscid liquid
  double least_flow = 0;          // m³/s: the velocity floor
  double relative_roughness = 0;  // Δ/D
  double blasius_limit = 0;       // Re where Blasius gives way to Altshul; infinite when smooth

  Bore() = default;
  Bore(const Liquid& liquid, double diameter, double roughness);
  double Reynolds(double flow) const {
    // std::fmax's answers (a NaN flow counts as the floor) by comparisons the compiler inlines:
    // the engine takes this at every section and step.
    const double floored = std::fabs(flow) > least_flow ? std::fabs(flow) : least_flow;
    const double reynolds = floored * reynolds_per_flow;
    return reynolds > kLeastReynolds ? reynolds : kLeastReynolds;
  }
};

// Darcy's λ at the Reynolds number.
inline double FrictionFactor(const Bore& bore, double reynolds) {
  if (reynolds <= kLaminarReynolds) return 64 / reynolds;
  if (reynolds <= bore.blasius_limit) return 0.316 / std::sqrt(std::sqrt(reynolds));
  return 0.11 * std::sqrt(std::sqrt(bore.relative_roughness + 68 / reynolds));
}

// The head a pipe loses over `length` at the flow, signed with the flow: λ·(L/D)·v|v|/2g.
inline double PipeHeadLoss(const Bore& bore, double diameter, double length, double flow) {
  const double v = flow / bore.area;
  return FrictionFactor(bore, bore.Reynolds(flow)) * length / diameter * v * std::fabs(v) /
         (2 * kGravity);
}

// The loss coefficient (head per Q|Q|) of the fittings at a pipe's outlet at the flow.
double FittingsLossCoefficient(const Liquid& liquid, const Pipe& pipe, double flow);

}  // namespace moc
