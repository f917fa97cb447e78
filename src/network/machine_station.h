// The node of a station: pumps and valves that the file joins to each other without pipes (pumps
// in parallel between the same two junctions, a pump and the valve after it, a pump that draws
// from a tank), as one engine node with a side per file node they join. Each side's pipe ends
// meet at one head; the step's heads and flows are those at which every side's mass balance and
// every machine's law between its two sides hold at once.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "moc/check_valve.h"
#include "moc/element.h"
#include "moc/pump.h"
#include "moc/tank_level.h"
#include "moc/valve.h"
#include "network/node_elements.h"

namespace network {

// A file node that a station's machines join: a junction with the engine node's pipe ends that
// meet there (indices among its ends, perhaps none) and its draws, a reservoir's held head, or
// a tank that no pipe joins, held at its level of the step before.
struct StationSide {
  int file_node = -1;
  std::vector<int> ends;
  std::optional<double> held_head;  // m
  std::optional<moc::TankLevel> tank;
  std::optional<double> tank_bottom;  // m: below it the tank sends nothing
  JunctionDraws draws;
};

// A pump, valve or check valve of the station, copied at each trial of a step from its state at
// the step's start.
using StationMachineElement = std::variant<moc::Pump, moc::Valve, moc::CheckValve>;

struct StationMachine {
  std::string id;  // the file's, for messages
  StationMachineElement element;
  int up = 0, down = 0;  // its sides, in the file's direction
  double flow = 0;       // m³/s, forward
};

class MachineStation final : public moc::Element {
 public:
  // floor: the run holds heads at the vapour pressure's floor rather than opening cavities.
  MachineStation(std::vector<StationMachine> machines, std::vector<StationSide> sides, bool floor);

  // Throws console::Error naming the machines and the time where the heads do not settle.
  void Solve(double time, std::span<const moc::PipeEnd> ends, moc::NodeAnswer& answer) override;
  std::optional<double> SteadyHeldHead(double) const override { return std::nullopt; }
  double SteadyHeadLoss(double, double) const override { return 0; }
  bool SteadyPasses(double) const override { return true; }
  // As a single machine's node: with the floor, each pipe end's head held at the vapour
  // pressure's; a cavity is not modelled at a station.
  std::optional<double> SolveAtCavity(double time, std::span<const moc::PipeEnd> ends, double head,
                                      std::span<double> flows) const override;
  bool Accepts(int end_count) const override { return end_count >= 1; }
  const char* Name() const override;

  size_t machine_count() const { return machines_.size(); }
  const moc::Element& machine(size_t m) const;
  double flow(size_t m) const { return machines_[m].flow; }
  // m, of the step last solved; the start's before the first.
  double side_head(size_t side) const { return head_[side]; }
  size_t side_count() const { return sides_.size(); }
  const StationSide& side(size_t s) const { return sides_[s]; }
  // The steady state's head of each side and flow of each machine.
  void StartAt(std::vector<double> heads, std::span<const double> flows);
  // The side of the engine node's first pipe end: the head the engine keeps for the node.
  size_t first_end_side() const;

 private:
  // What flows into each side at the trial heads less what leaves it, each machine solved from
  // its state at the step's start between characteristics of its sides' slopes through those
  // heads at its guessed flow; `flows` takes the machines' flows, `solved` the machines.
  void Imbalance(double time, std::span<const moc::PipeEnd> ends, std::span<const double> heads,
                 std::span<const double> draws, std::span<const double> slopes,
                 std::span<const double> guess, std::span<double> imbalance,
                 std::span<double> flows, std::vector<StationMachine>* solved) const;
  // The heads of the free sides at which every side balances; false where they do not settle.
  bool Settle(double time, std::span<const moc::PipeEnd> ends, std::span<const char> free,
              std::span<const double> draws, std::vector<double>& heads,
              std::vector<StationMachine>& solved) const;

  std::vector<StationMachine> machines_;
  std::vector<StationSide> sides_;
  std::vector<double> head_;
  bool floor_;
};

}  // namespace network
