// Suter's curves: the angle, the head and torque they give, and the reading of their rows.
#include "moc/suter_curves.h"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

#include "console/error.h"
#include "console/message_catalog.h"

namespace moc {

double SuterAngle(double speed, double flow) {
  const double degrees = std::atan2(speed, flow) * (180 / std::numbers::pi);
  return degrees < 0 ? degrees + 360 : degrees;
}

double SuterCurves::Head(double speed, double flow) const {
  const double scale = speed * speed + flow * flow;
  return scale > 0 ? scale * head.At(SuterAngle(speed, flow)) : 0;
}

double SuterCurves::Torque(double speed, double flow) const {
  const double scale = speed * speed + flow * flow;
  return scale > 0 ? scale * torque.At(SuterAngle(speed, flow)) : 0;
}

SuterCurves ParseSuterCurves(std::string_view text, const char* source) {
  using console::LocalizedFormat;
  SuterCurves curves;
  bool header = false;
  int line_number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string line(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (!header) {
      if (line != "theta_deg,wh,wb") {
        throw console::Error(LocalizedFormat("%s, line %d: the header must be theta_deg,wh,wb",
                                             source, line_number));
      }
      header = true;
      continue;
    }
    double values[3];
    const char* at = line.c_str();
    for (int k = 0; k < 3; ++k) {
      char* after = nullptr;
      values[k] = std::strtod(at, &after);
      const char expected = k < 2 ? ',' : '\0';
      if (after == at || *after != expected || !std::isfinite(values[k])) {
        throw console::Error(
            LocalizedFormat("%s, line %d: three numbers are expected (theta_deg,wh,wb), not \"%s\"",
                            source, line_number, line.c_str()));
      }
      at = after + 1;
    }
    curves.head.x.push_back(values[0]);
    curves.head.y.push_back(values[1]);
    curves.torque.x.push_back(values[0]);
    curves.torque.y.push_back(values[2]);
  }
  CheckTable(curves.head, console::Translatable("pump characteristic"));
  if (curves.head.x.front() != 0 || curves.head.x.back() != 360) {
    throw console::Error(
        LocalizedFormat("%s: the angles must run from 0 to 360 degrees, not from %g to %g", source,
                        curves.head.x.front(), curves.head.x.back()));
  }
  return curves;
}

}  // namespace moc
