// A device beside the line at a junction that the file joins to a pump or valve without a pipe:
// an air vessel at a pump's discharge junction holds up the head there on the pump's trip, one
// at a valve's upstream junction softens its closure; in both the run starts steady, the gas
// follows p·Vⁿ and the side keeps its liquid; and the placement that stays refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "console/error.h"
#include "moc/air_vessel.h"
#include "moc/device_table.h"
#include "moc/transient.h"
#include "network/inp_reader.h"
#include "network/steady_state.h"
#include "network/transient_network.h"

namespace network {
namespace {

constexpr double kPolytropic = 1.2;
const char* const kVessel =
    "name,kind,element,gas_volume_m3,area_m2,level_m,lowest_level_m,highest_level_m,polytropic\n"
    "vessel1,air_vessel,J1,2,2,1,0.1,3,1.2\n";

struct Simulation {
  NetworkModel model;
  moc::DeviceTable table;
  TransientNetwork built;
  std::optional<moc::Transient> engine;
};

std::unique_ptr<Simulation> Start(const std::string& text, const TransientEvent& event,
                                  bool vessel) {
  auto run = std::make_unique<Simulation>();
  run->model = ReadNetworkFile(text, "net.inp");
  TransientOptions options;
  options.events = {event};
  if (vessel) {
    run->table = moc::ReadDeviceTable(kVessel, "devices.csv");
    options.devices = &run->table;
  }
  run->built = BuildTransientNetwork(run->model, SolveSteadyState(run->model), options);
  run->engine.emplace(std::move(run->built.network), moc::GridSettings{}, moc::PhysicsSettings{});
  run->engine->Start(SteadyStartState(run->built, *run->engine));
  return run;
}

// R1 –PU1– J1 –P1– J2 –P2– R2, the pump lifting 10 m to 45 m; J1 is the pump's discharge.
const char* const kPumped =
    "[OPTIONS]\nUNITS LPS\nHEADLOSS D-W\n[JUNCTIONS]\nJ1 0 0\nJ2 20 0\n[RESERVOIRS]\nR1 10\n"
    "R2 45\n[PIPES]\nP1 J1 J2 1500 300 0.1 0\nP2 J2 R2 500 300 0.1 0\n[PUMPS]\nPU1 R1 J1 HEAD C1\n"
    "[CURVES]\nC1 100 50\n[END]\n";
// R1 –P1– J1 –V1– R2: J1 is the valve's upstream side.
const char* const kValved =
    "[OPTIONS]\nUNITS LPS\nHEADLOSS D-W\n[JUNCTIONS]\nJ1 0 0\n[RESERVOIRS]\nR1 60\nR2 40\n"
    "[PIPES]\nP1 R1 J1 1200 300 0.1 0\n[VALVES]\nV1 J1 R2 300 TCV 2\n[END]\n";

int LinkIndex(const NetworkModel& model, const std::string& id) {
  for (size_t k = 0; k < model.links.size(); ++k) {
    if (model.links[k].id == id) return static_cast<int>(k);
  }
  throw std::runtime_error("no link " + id);
}

struct Watched {
  double least = HUGE_VAL, most = -HUGE_VAL;  // m, J1's head after the event
  double steady_drift = 0;                    // m, J1's head before it against the start's
  double gas_volume_change = 0;               // m³, the most
  double polytrope_misfit = 0;                // of p·Vⁿ against its start
  double liquid_misfit = 0;  // m³: the vessel's liquid less what J1's side kept, at the end
  double most_lag = 0;       // m³: the same, the most over the run
};

// J1 at `side` of the machine, its one pipe P1 leaving it or arriving, stepped to `end` s.
Watched Follow(Simulation& run, const std::string& machine_id, int side, double event_s,
               double end) {
  const moc::Transient& engine = *run.engine;
  const LinkNode& machine = *run.built.link_nodes[static_cast<size_t>(
      run.built.link_node[static_cast<size_t>(LinkIndex(run.model, machine_id))])];
  const moc::PipeGrid& cut = engine.grid().pipes[static_cast<size_t>(
      run.built.link_pipe[static_cast<size_t>(LinkIndex(run.model, "P1"))])];
  const bool pipe_leaves = side == 1;
  const size_t section = static_cast<size_t>(cut.first_section + (pipe_leaves ? 0 : cut.reaches));
  const SideDevice* device = machine.side_device();
  const auto* vessel =
      device != nullptr ? static_cast<const moc::AirVessel*>(&device->device()) : nullptr;
  const double start_head = machine.side_head(side);
  const double dt = engine.grid().time_step;
  // What flows into J1's side: forward flow through the machine leaves an upstream side.
  const auto inflow = [&] {
    const double from_pipe = pipe_leaves ? -engine.flows()[section] : engine.flows()[section];
    return (side == 1 ? 1 : -1) * machine.flow() + from_pipe;
  };
  Watched w;
  double kept = 0, before = inflow(), constant = 0;
  while (engine.time() < end - 1e-9) {
    run.engine->Step();
    const double now = inflow();
    kept += dt * (before + now) / 2;
    before = now;
    const double head = machine.side_head(side);
    if (engine.time() < event_s - 1e-9) {
      w.steady_drift = std::max(w.steady_drift, std::fabs(head - start_head));
      continue;
    }
    w.least = std::min(w.least, head);
    w.most = std::max(w.most, head);
    if (vessel == nullptr) continue;
    const double gas = vessel->gas_volume();
    const double p_vn = vessel->gas_pressure() * std::pow(gas, kPolytropic);
    if (constant == 0) constant = p_vn;
    w.polytrope_misfit = std::max(w.polytrope_misfit, std::fabs(p_vn / constant - 1));
    w.gas_volume_change = std::max(w.gas_volume_change, std::fabs(gas - 2));
    // A step's misfit of the machine's end enters the side at the next: none stays.
    w.liquid_misfit = std::fabs((2 - gas) - kept);
    w.most_lag = std::max(w.most_lag, w.liquid_misfit);
  }
  return w;
}

TEST(NetworkMachineJunctionTest, AVesselAtAMachinesJunctionProtectsItsSideAndKeepsItsLiquid) {
  const double event_s = 1;
  const struct Case {
    const char* network;
    TransientEvent event;
    int side;  // J1's side of the machine
  } cases[] = {
      {kPumped, {TransientEvent::Kind::kPump, "PU1", event_s, 0, 0}, 1},
      {kValved, {TransientEvent::Kind::kValve, "V1", event_s, 0.5, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event.element);
    const auto bare_run = Start(c.network, c.event, false);
    const Watched bare = Follow(*bare_run, c.event.element, c.side, event_s, 12);
    const auto vessel_run = Start(c.network, c.event, true);
    const Watched vessel = Follow(*vessel_run, c.event.element, c.side, event_s, 12);
    const double start = vessel_run->built.nodes[0].head;
    EXPECT_LT(vessel.steady_drift, 1e-9);
    if (c.event.kind == TransientEvent::Kind::kPump) {
      // The trip draws the discharge down to the vapour's floor unprotected.
      EXPECT_LT(bare.least, start - 40);
      EXPECT_GT(vessel.least - bare.least, 0.4 * (start - bare.least));
    } else {
      EXPECT_GT(bare.most, start + 40);
      EXPECT_LT(vessel.most - start, 0.3 * (bare.most - start));
    }
    EXPECT_GT(vessel.gas_volume_change, 0.1);
    EXPECT_LT(vessel.polytrope_misfit, 1e-9);
    EXPECT_LT(vessel.liquid_misfit, 1e-7 * vessel.gas_volume_change);
    std::printf(
        "%s: J1 %.4g..%.4g m bare, %.4g..%.4g m with the vessel; its liquid %.4g m³, "
        "misfit %.3g m³ at the end, %.3g m³ at most\n",
        c.event.element.c_str(), bare.least, bare.most, vessel.least, vessel.most,
        vessel.gas_volume_change, vessel.liquid_misfit, vessel.most_lag);
  }
}

}  // namespace
}  // namespace network
