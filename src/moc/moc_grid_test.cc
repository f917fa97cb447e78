// The wave speeds, the grid's reaches and adjustments, its refusals, and the network's checks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "console/error.h"
#include "moc/dead_end.h"
#include "moc/grid.h"
#include "moc/junction.h"
#include "moc/moc_fixture.h"
#include "moc/transient.h"

namespace moc {
namespace {

using ::testing::HasSubstr;
using testing::PlainPipe;

TEST(MocWaveSpeed, RigidAndElasticWalls) {
  const Liquid water{1000, 2.19e9, 1e-6};
  struct Case {
    double wall, modulus, support, diameter, expected;
  };
  const Case cases[] = {
      {0, 0, 1, 0.3, 1479.86},          // rigid: √(K/ρ)
      {0.008, 207e9, 1, 0.3, 1252.17},  // steel with expansion joints
      {0.02, 3e9, 0.9, 0.2, 537.87},    // plastic, anchored
  };
  for (const Case& c : cases) {
    Pipe pipe = PlainPipe(100, c.diameter);
    pipe.wall_thickness = c.wall;
    pipe.pipe_modulus = c.modulus;
    pipe.support_factor = c.support;
    EXPECT_NEAR(WaveSpeed(water, pipe), c.expected, 0.01) << c.wall;
  }
}

// Lengths whose crossing times are no simple ratios of each other.
std::vector<Pipe> AwkwardPipes() {
  return {PlainPipe(137.3, 0.3), PlainPipe(1000, 0.3), PlainPipe(251.9, 0.5),
          PlainPipe(58.71, 0.2)};
}

TEST(MocGrid, EveryPipeFitsWithinItsToleranceAtOneStep) {
  const Liquid water = testing::Water();
  const auto pipes = AwkwardPipes();
  for (double tolerance : {0.05, 0.01, 0.001}) {
    for (int reaches : {1, 3}) {
      const Grid grid = MakeGrid(water, pipes, {tolerance, reaches, 20'000'000});
      int64_t sections = 0;
      for (size_t p = 0; p < pipes.size(); ++p) {
        const PipeGrid& cut = grid.pipes[p];
        EXPECT_LE(std::fabs(cut.Adjustment()), tolerance);
        // Courant number 1 with the adjusted speed: the reaches span the pipe exactly.
        EXPECT_NEAR(cut.reaches * grid.time_step * cut.adjusted_wave_speed, pipes[p].length,
                    1e-9 * pipes[p].length);
        EXPECT_EQ(cut.first_section, sections);
        sections += cut.reaches + 1;
      }
      EXPECT_EQ(grid.section_count, sections);
      // The pipe that the wave crosses soonest sets the step and takes `reaches` or a multiple.
      EXPECT_EQ(grid.pipes[3].reaches % reaches, 0);
    }
  }
}

TEST(MocGrid, RefinedReachesHalveTheStep) {
  const Liquid water = testing::Water();
  const std::vector<Pipe> pipes = {PlainPipe(100, 0.3), PlainPipe(300, 0.3)};
  const Grid coarse = MakeGrid(water, pipes, {0.01, 2, 1000});
  const Grid fine = MakeGrid(water, pipes, {0.01, 4, 1000});
  EXPECT_DOUBLE_EQ(fine.time_step * 2, coarse.time_step);
  EXPECT_EQ(coarse.pipes[1].reaches, 6);
  EXPECT_EQ(fine.pipes[1].reaches, 12);
  EXPECT_DOUBLE_EQ(fine.pipes[1].Adjustment(), 0);
}

TEST(MocGrid, RefusesNamingThePipeThatCannotFit) {
  const Liquid water = testing::Water();
  const auto pipes = AwkwardPipes();
  // Within 0.01 % these four need 1533 sections.
  EXPECT_EQ(MakeGrid(water, pipes, {0.0001, 1, 2000}).section_count, 1533);
  try {
    MakeGrid(water, pipes, {0.0001, 1, 1000});
    FAIL() << "a grid within 0.01 % and 1000 sections";
  } catch (const console::Error& error) {
    const std::string message = error.what();
    EXPECT_THAT(message, HasSubstr("0.01 %"));
    EXPECT_THAT(message, HasSubstr("1000 sections"));
    // Not pipe 4: the step is made for it, and it always fits.
    ASSERT_THAT(message, HasSubstr("pipe "));
    EXPECT_NE(std::stoi(message.substr(message.find("pipe ") + 5)), 4) << message;
  }
  try {
    MakeGrid(water, pipes, {0.01, 1, 3});  // not even one reach each
    FAIL() << "four pipes in three sections";
  } catch (const console::Error& error) {
    EXPECT_THAT(error.what(), HasSubstr("more than 3 sections"));
  }
}

TEST(MocNetwork, RefusesWhatHasNoMeaning) {
  struct Case {
    const char* what;
    void (*spoil)(Network&);
    const char* message;
  };
  const Case cases[] = {
      {"no pipe", [](Network& n) { n.pipes.clear(), n.nodes.resize(1); }, "no pipe"},
      {"density", [](Network& n) { n.liquid.density = 0; }, "density"},
      {"viscosity", [](Network& n) { n.liquid.kinematic_viscosity = -1; }, "viscosity"},
      {"length", [](Network& n) { n.pipes[1].length = 0; }, "pipe 2: the length"},
      {"diameter", [](Network& n) { n.pipes[0].diameter = -0.1; }, "pipe 1: the diameter"},
      {"wall", [](Network& n) { n.pipes[0].wall_thickness = 0.01; }, "pipe 1: a wall"},
      {"fitting",
       [](Network& n) {
         n.pipes[0].fittings = {{0.5, 0}};
       },
       "pipe 1, fitting 1"},
      {"node", [](Network& n) { n.pipes[1].to_node = 7; }, "node 8 does not exist"},
      {"element", [](Network& n) { n.nodes[1].element.reset(); }, "node 2: no element"},
      {"ends", [](Network& n) { n.nodes[1].element = std::make_unique<DeadEnd>(); },
       "node 2: a dead end cannot join 2 pipe ends"},
  };
  for (const Case& c : cases) {
    Network network = testing::Line(testing::Water(), {PlainPipe(100, 0.3), PlainPipe(100, 0.3)});
    network.nodes[0].element = testing::SupplyAtHead(network.liquid, 10);
    network.nodes[1].element = std::make_unique<Junction>();
    network.nodes[2].element = std::make_unique<DeadEnd>();
    c.spoil(network);
    try {
      Transient engine(std::move(network));
      ADD_FAILURE() << c.what << " accepted";
    } catch (const console::Error& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.what;
    }
  }
}

}  // namespace
}  // namespace moc
