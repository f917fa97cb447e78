// Unsteady friction against the quasi-steady laws: the late waves of a line, and steady flow.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "moc/junction.h"
#include "moc/moc_fixture.h"
#include "moc/steady_start.h"
#include "moc/transient.h"

namespace moc {
namespace {

using testing::Line;
using testing::PlainPipe;
using testing::ReservoirPipeValve;

constexpr double kLabLength = 37.2, kLabBore = 0.0221, kLabWaveSpeed = 1319;  // m, m, m/s

// Water whose wave speed in a rigid pipe is the lab pipe's.
Liquid LabWater(double viscosity) {
  return {1000, 1000 * kLabWaveSpeed * kLabWaveSpeed, viscosity};
}

// The highest rise of a node's head over its start's in each of the first `periods` periods.
std::vector<double> PeakOfEachPeriod(Transient& engine, size_t node, double period, int periods) {
  const double start = engine.node_heads()[node];
  std::vector<double> peaks(static_cast<size_t>(periods), -INFINITY);
  while (engine.time() < period * periods) {
    engine.Step();
    const size_t k = static_cast<size_t>(engine.time() / period);
    if (k < peaks.size()) peaks[k] = std::fmax(peaks[k], engine.node_heads()[node] - start);
  }
  return peaks;
}

// The lab pipe from a reservoir at 100 m, its valve shut at once: the valve's head rises by
// Joukowsky's a·v/g every 4L/a. Without friction the fifth rise is the first; the quasi-steady
// laws take a little of it in a few periods; Brunone's term takes clearly more, most where the
// flow was laminar, where Vardy and Brown's k is largest.
TEST(MocUnsteadyFriction, DampsTheLateWavesMoreThanTheQuasiSteadyLaws) {
  struct Case {
    double velocity;      // m/s before the closure
    double least_margin;  // the unsteady ratio at least this far below the quasi-steady one
  };
  const Case cases[] = {{0.1, 0.15}, {0.5, 0.03}};  // Re 2 200 (laminar) and 11 000
  const double period = 4 * kLabLength / kLabWaveSpeed;
  for (const Case& c : cases) {
    double ratio[3];
    for (int model = 0; model < 3; ++model) {
      PhysicsSettings physics;
      physics.friction = model == 2 ? FrictionModel::kUnsteady : FrictionModel::kQuasiSteady;
      const Liquid liquid = LabWater(model == 0 ? 0 : 1e-6);
      Transient engine(ReservoirPipeValve(liquid, PlainPipe(kLabLength, kLabBore), 100, c.velocity),
                       {0.01, 32}, physics);
      StartFromSteadyFlow(engine);
      const std::vector<double> peaks = PeakOfEachPeriod(engine, 1, period, 5);
      ratio[model] = peaks[4] / peaks[0];
    }
    EXPECT_NEAR(ratio[0], 1, 0.002) << c.velocity;
    EXPECT_LT(ratio[1], ratio[0] - 0.005) << c.velocity;
    EXPECT_LT(ratio[2], ratio[1] - c.least_margin) << c.velocity;
    EXPECT_GT(ratio[2], 0) << c.velocity;
  }
}

// In steady flow nothing changes in time or along a pipe, so Brunone's term is nothing: the
// unsteady run is the quasi-steady one, on a line of bores, roughnesses and fittings, laminar
// and turbulent, to the rounding of the steady start (the term would be k·B·Q, thousands of
// times more).
TEST(MocUnsteadyFriction, SteadyFlowStaysTheQuasiSteadyFlow) {
  for (double head : {0.05, 40.0}) {
    std::vector<double> heads[2], flows[2];
    for (int model = 0; model < 2; ++model) {
      Pipe rough = PlainPipe(230, 0.15, 5e-4);
      rough.fittings = {{0.5, 0.15}};
      Network network =
          Line(testing::Water(), {PlainPipe(400, 0.2, 1e-4), rough, PlainPipe(310, 0.1)});
      network.nodes[0].element = testing::SupplyAtHead(network.liquid, head);
      for (size_t n = 1; n < 3; ++n) network.nodes[n].element = std::make_unique<Junction>();
      ValveOpening open;
      open.start = 1e9;
      network.nodes[3].element = testing::EndValve(0.1, 1, 5, std::move(open));
      PhysicsSettings physics;
      physics.friction = model == 1 ? FrictionModel::kUnsteady : FrictionModel::kQuasiSteady;
      Transient engine(std::move(network), {0.01, 8}, physics);
      StartFromSteadyFlow(engine);
      engine.Run(3);
      heads[model].assign(engine.heads().begin(), engine.heads().end());
      flows[model].assign(engine.flows().begin(), engine.flows().end());
    }
    const double flow = flows[0].front();
    for (size_t s = 0; s < heads[0].size(); ++s) {
      ASSERT_NEAR(heads[1][s], heads[0][s], 1e-9 * head) << head << " " << s;
      ASSERT_NEAR(flows[1][s], flows[0][s], 1e-9 * flow) << head << " " << s;
    }
  }
}

}  // namespace
}  // namespace moc
