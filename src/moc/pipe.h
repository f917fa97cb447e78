// A pipe of the line, its fittings and its wave speed.
#pragma once

#include <numbers>
#include <vector>

#include "moc/liquid.h"

namespace moc {

// m², of a circular bore of that diameter (m).
inline double CircleArea(double diameter) { return std::numbers::pi / 4 * diameter * diameter; }

// A local loss at the pipe's outlet: ζ + 150/Re velocity heads at its own bore.
struct Fitting {
  double loss_coefficient = 0;  // ζ
  double diameter = 0;          // m
};

struct Pipe {
  int from_node = 0;  // the inlet: the flow is positive from here
  int to_node = 0;
  double length = 0;     // m
  double diameter = 0;   // m, inner
  double roughness = 0;  // m, absolute; 0 is a smooth pipe
  // The wall: a thickness of 0 is a rigid pipe, whose wave speed is that of the liquid alone.
  double wall_thickness = 0;  // m
  double pipe_modulus = 0;    // Pa, Young's modulus of the wall
  // c₁: 1 with expansion joints throughout, 1 − ν² (ν Poisson's ratio) anchored against axial
  // movement.
  double support_factor = 1;
  std::vector<Fitting> fittings;

  double Area() const;
};

// √(K/ρ) in a rigid pipe; Korteweg's √((K/ρ) / (1 + c₁·K·D/(E·e))) in a thin elastic wall.
double WaveSpeed(const Liquid& liquid, const Pipe& pipe);

}  // namespace moc
