// The wave speed of a pipe.
#include "moc/pipe.h"

#include <cmath>
#include <numbers>

namespace moc {

double Pipe::Area() const { return CircleArea(diameter); }

double WaveSpeed(const Liquid& liquid, const Pipe& pipe) {
  const double in_liquid = liquid.bulk_modulus / liquid.density;
  if (pipe.wall_thickness <= 0) return std::sqrt(in_liquid);
  // The wall's stretch adds to the liquid's compression in the mass balance.
  const double wall_share = pipe.support_factor * liquid.bulk_modulus * pipe.diameter /
                            (pipe.pipe_modulus * pipe.wall_thickness);
  return std::sqrt(in_liquid / (1 + wall_share));
}

}  // namespace moc
