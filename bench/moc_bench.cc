// The MOC engine's speed: section updates per second on a line of 10 000 reaches, the same line
// with a device at each of its 99 inner nodes, with 100 devices of a table as a study's run
// places and follows them, and the run time of an engineer's line (2 km of
// DN300 in 100 pipes, 60 s).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "batch/device_series.h"
#include "moc/air_valve.h"
#include "moc/air_vessel.h"
#include "moc/check_valve.h"
#include "moc/device_placement.h"
#include "moc/device_table.h"
#include "moc/junction.h"
#include "moc/relief_valve.h"
#include "moc/steady_start.h"
#include "moc/supply.h"
#include "moc/surge_tank.h"
#include "moc/transient.h"
#include "moc/valve.h"

namespace {

using namespace moc;

// A steel line from a supply at 80 m to a valve that shuts linearly from 1 s over `stroke`:
// water, rough pipes, a bend at every tenth outlet.
Network SteelLine(int pipes, double pipe_length, double stroke) {
  Network network;
  network.liquid = {1000, 2.1e9, 1e-6};
  for (int k = 0; k < pipes; ++k) {
    Pipe pipe;
    pipe.from_node = k;
    pipe.to_node = k + 1;
    pipe.length = pipe_length;
    pipe.diameter = 0.3;
    pipe.roughness = 1e-4;
    pipe.wall_thickness = 0.008;
    pipe.pipe_modulus = 207e9;
    if (k % 10 == 9) pipe.fittings = {{0.35, 0.3}};
    network.pipes.push_back(pipe);
  }
  network.nodes.resize(pipes + 1);
  PressureHistory supply;
  supply.start_pressure = supply.final_pressure = 80 * network.liquid.SpecificWeight();
  network.nodes[0].element = std::make_unique<Supply>(network.liquid, 0, supply);
  for (int n = 1; n < pipes; ++n) network.nodes[n].element = std::make_unique<Junction>();
  ValveOpening opening;
  opening.start = 1;
  opening.stroke = stroke;
  ValveCharacteristic characteristic;
  characteristic.diameter = 0.3;
  characteristic.open_loss = 2;
  network.nodes[pipes].element = std::make_unique<Valve>(opening, characteristic, 0.0);
  return network;
}

// 100 pipes of 100 reaches each over 10 000 steps; the rate counts reaches × steps.
void BM_SectionUpdates(benchmark::State& state) {
  constexpr int kPipes = 100, kReachesPerPipe = 100, kSteps = 10'000;
  Transient engine(SteelLine(kPipes, 100, 5), {0.01, kReachesPerPipe});
  for (auto _ : state) {
    StartFromSteadyFlow(engine);
    for (int k = 0; k < kSteps; ++k) engine.Step();
    benchmark::DoNotOptimize(engine.heads().data());
  }
  state.counters["section_updates"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kPipes * kReachesPerPipe * kSteps,
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SectionUpdates)->Unit(benchmark::kMillisecond);

// The devices of BM_WithDevices, by its argument.
enum DeviceKind { kCheckValves, kSurgeTanks, kAirVessels, kReliefValves, kAirValves, kMixed };

std::unique_ptr<Element> MakeDevice(const Liquid& liquid, int kind) {
  switch (kind) {
    case kCheckValves:
      return std::make_unique<CheckValve>(CheckValveParameters{0.3, 0.5, 0}, std::nullopt);
    case kSurgeTanks: {
      SurgeTankParameters tank;
      tank.area_m2 = 2;
      return std::make_unique<SurgeTank>(tank);
    }
    case kAirVessels: {
      AirVesselParameters vessel;
      vessel.gas_volume_m3 = 0.5;
      vessel.area_m2 = 1;
      vessel.level_m = 1;
      vessel.highest_level_m = 2;
      vessel.inflow_loss = 2;
      vessel.outflow_loss = 1;
      vessel.connection_diameter_m = 0.2;
      return std::make_unique<AirVessel>(liquid, 0, vessel);
    }
    case kReliefValves:
      return std::make_unique<ReliefValve>(liquid, 0, ReliefValveParameters{1e6, 1e5, 100, 0.1, 1});
    case kAirValves:
      return std::make_unique<AirValve>(liquid, 0, AirValveParameters{0.1, 0.01});
  }
  return nullptr;
}

// BM_SectionUpdates with a device at every inner node instead of a junction: what the devices
// cost beyond their nodes' work is the rate's fall.
void BM_WithDevices(benchmark::State& state) {
  constexpr int kPipes = 100, kReachesPerPipe = 100, kSteps = 10'000;
  const int kind = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    // Devices keep their state: each pass starts from a fresh line, made outside the timing.
    Network fresh = SteelLine(kPipes, 100, 5);
    for (int n = 1; n < kPipes; ++n) {
      fresh.nodes[n].element = MakeDevice(fresh.liquid, kind == kMixed ? n % kMixed : kind);
    }
    Transient run(std::move(fresh), {0.01, kReachesPerPipe});
    StartFromSteadyFlow(run);
    state.ResumeTiming();
    for (int k = 0; k < kSteps; ++k) run.Step();
    benchmark::DoNotOptimize(run.heads().data());
  }
  state.counters["section_updates"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kPipes * kReachesPerPipe * kSteps,
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WithDevices)->DenseRange(kCheckValves, kMixed)->Unit(benchmark::kMillisecond);

// A study's run with devices from a table, as pipesurge-batch makes it: the line of
// BM_SectionUpdates (10 000 reaches of 1 m) without devices (arg 0), or with 100 of five kinds
// placed by chainage in the middle of its pipes (arg 1), each pipe then two pieces of 50 m on the
// same grid, and followed for DEVICES.csv at every step; arg 2 the same devices unfollowed, what
// their recording costs apart. The rates' ratio is what the devices cost; the goal is within 1.2
// times the line's own work.
void BM_BatchDevices(benchmark::State& state) {
  constexpr int kPipes = 100, kSteps = 10'000;
  const bool with_devices = state.range(0) != 0, followed = state.range(0) == 1;
  std::string table =
      "name,kind,at_m,diameter_m,open_loss,gas_volume_m3,area_m2,level_m,highest_level_m,"
      "inflow_loss,outflow_loss,connection_diameter_m,set_pressure_kPa,accumulation_kPa,kv_m3_h,"
      "opening_time_s,closing_time_s,inflow_diameter_m,outflow_diameter_m\n";
  constexpr const char* kRows[] = {
      "check_valve,%d,0.3,0.5,,,,,,,,,,,,,,", "air_vessel,%d,,,0.5,1,1,2,2,1,0.2,,,,,,,",
      "surge_tank,%d,,,,2,,,,,,,,,,,,", "relief_valve,%d,,,,,,,,,,1000,100,100,0.1,1,,",
      "air_valve,%d,,,,,,,,,,,,,,,0.1,0.01"};
  for (int k = 0; with_devices && k < kPipes; ++k) {
    char row[160];
    std::snprintf(row, sizeof row, "d%d,", k);
    table += row;
    std::snprintf(row, sizeof row, kRows[k % 5], 100 * k + 50);
    table += row;
    table += '\n';
  }
  const DeviceTable devices = ReadDeviceTable(table, "devices.csv");
  for (auto _ : state) {
    state.PauseTiming();
    // Devices keep their state: each pass starts from a fresh line, made outside the timing.
    Network line = SteelLine(kPipes, 100, 5);
    batch::LineDevices placed{devices, {}};
    if (with_devices) placed.placed = PlaceDevices(line, devices);
    Transient run(std::move(line), {0.01, with_devices ? 50 : 100});
    RunObserver nobody;
    std::optional<batch::DeviceFollower> follower;
    RunObserver* observer = &nobody;
    if (followed) observer = &follower.emplace(run, placed, 0.01, nobody);
    StartFromSteadyFlow(run, observer);
    state.ResumeTiming();
    for (int k = 0; k < kSteps; ++k) run.Step(observer);
    benchmark::DoNotOptimize(run.heads().data());
  }
  state.counters["section_updates"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kPipes * 100 * kSteps, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BatchDevices)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The engineer's line: 2 km, 100 pipes, 60 s; arg 0 the grid of one reach per pipe, then finer.
void BM_EngineersLine(benchmark::State& state) {
  Transient engine(SteelLine(100, 20, 2), {0.01, static_cast<int>(state.range(0))});
  for (auto _ : state) {
    StartFromSteadyFlow(engine);
    engine.Run(60);
    benchmark::DoNotOptimize(engine.heads().data());
  }
  state.counters["sections"] = static_cast<double>(engine.grid().section_count);
  state.counters["steps"] = 60 / engine.grid().time_step;
}
BENCHMARK(BM_EngineersLine)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
