// The characteristics in lanes against friction.h's scalar laws, to the bit: every law, the
// floors, both signs of the flow and of zero, lanes of different pipes side by side, and the
// sections that fill no register.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "moc/characteristic_lanes.h"
#include "moc/moc_fixture.h"

namespace moc {
namespace {

PipeStepTerms TermsOf(const Liquid& liquid, double diameter, double roughness, double b) {
  PipeStepTerms terms;
  terms.bore = Bore(liquid, diameter, roughness);
  terms.b = b;
  terms.reach_loss = 3.7 / (2 * kGravity * diameter * terms.bore.area * terms.bore.area);
  return terms;
}

TEST(MocCharacteristicLanes, GiveTheScalarLawsFloatsInEveryLane) {
  const Liquid water = testing::Water();
  const std::vector<PipeStepTerms> pipes = {
      TermsOf(water, 0.3, 1e-4, 140),                     // rough: Blasius, then Altshul
      TermsOf(water, 0.05, 0, 900),                       // smooth: Blasius without an end
      TermsOf(testing::InviscidWater(), 0.2, 5e-5, 300),  // Re infinite: no friction
      TermsOf(water, 1.2, 2e-3, 30),                      // Altshul from low Re on
  };
  // Flows (m³/s) through the floors (of velocity and of Re), the laminar law, the turns between
  // the laws and well beyond; negative ones too, and both zeros.
  std::vector<double> flows = {
      0.0,  -0.0, 1e-12, -1e-9, 5e-6, 1e-4, -3e-4, 1.2e-3,
      2e-3, 0.01, -0.05, 0.3,   1.5,  -4,   20,    std::numeric_limits<double>::min()};
  const double turns[] = {kLaminarReynolds, kBlasiusRange * 0.3 / 1e-4};
  for (const double reynolds : turns) {
    const double flow = reynolds / pipes[0].bore.reynolds_per_flow;
    for (const double near : {std::nextafter(flow, 0.0), flow, std::nextafter(flow, 1.0)}) {
      flows.push_back(near);
      flows.push_back(-near);
    }
  }
  // Each flow in every pipe, the pipes changing from section to section so that each register
  // holds lanes of several pipes and laws, and 1 … 7 sections so that some fill no register.
  std::vector<double> head, flow;
  std::vector<int32_t> pipe_of;
  for (size_t f = 0; f < flows.size(); ++f) {
    for (size_t p = 0; p < pipes.size(); ++p) {
      head.push_back(100 - 3.25 * static_cast<double>(f + p));
      flow.push_back(flows[f]);
      pipe_of.push_back(static_cast<int32_t>((p + f) % pipes.size()));
    }
  }
  const int64_t sections = static_cast<int64_t>(head.size());
  std::vector<CharacteristicLanes> lanes = {CharacteristicLanes::kTwo};
  if (WidestCharacteristicLanes() == CharacteristicLanes::kFour) {
    lanes.push_back(CharacteristicLanes::kFour);
  }
  for (const CharacteristicLanes width : lanes) {
    SCOPED_TRACE(width == CharacteristicLanes::kFour ? "four lanes" : "two lanes");
    for (int64_t begin = 0; begin < 7; ++begin) {
      for (const int64_t end : {sections, sections - 1, begin + 1, begin + 3, begin + 7}) {
        std::vector<double> c_plus(head.size(), NAN), c_minus(head.size(), NAN);
        const SectionCharacteristics at{head.data(),  flow.data(),   pipe_of.data(),
                                        pipes.data(), c_plus.data(), c_minus.data()};
        ComputeCharacteristics(at, begin, end, width);
        for (int64_t s = 0; s < sections; ++s) {
          if (s < begin || s >= end) {
            ASSERT_TRUE(std::isnan(c_plus[s]) && std::isnan(c_minus[s])) << "section " << s;
            continue;
          }
          const PipeStepTerms& pipe = pipes[pipe_of[s]];
          const double q = flow[s];
          const double friction =
              pipe.reach_loss * FrictionFactor(pipe.bore, pipe.bore.Reynolds(q)) * q * std::fabs(q);
          const double expected_plus = head[s] + pipe.b * q - friction;
          const double expected_minus = head[s] - pipe.b * q + friction;
          ASSERT_EQ(std::bit_cast<uint64_t>(c_plus[s]), std::bit_cast<uint64_t>(expected_plus))
              << "section " << s << ", flow " << q << ", sections " << begin << " … " << end;
          ASSERT_EQ(std::bit_cast<uint64_t>(c_minus[s]), std::bit_cast<uint64_t>(expected_minus))
              << "section " << s << ", flow " << q << ", sections " << begin << " … " << end;
        }
      }
    }
  }
}

}  // namespace
}  // namespace moc
