// The nodes of a step that are a plain mass balance (element.h, PlainBalance), solved together:
//   H = (Σ known/b − outflow) / Σ 1/b,  q = (known − H)/b,  the end section's head known − b·q,
// each sum in the order of the node's ends, as the element would. The divisions are the step's
// costliest work beside the pipes' friction, and each one's operands are known before any is
// taken: taken in passes over contiguous arrays of every such node's ends, several go into one
// vector division, to the same floats as one at a time.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace moc {

class PlainBalanceNodes {
 public:
  struct End {
    int64_t section = 0;  // the pipe's end section
    int64_t foot = 0;     // its arriving characteristic, an index into the step's characteristics
    double b = 0;         // s/m²
    double vapour = 0;    // m: the end section's vapour head
    bool outlet = false;  // the pipe's outlet (its flow is into the node), else its inlet
  };
  struct Node {
    size_t node = 0;         // in the network
    double outflow = 0;      // m³/s
    double conductance = 0;  // m²/s: Σ 1/b over its ends, in their order
    double vapour = 0;       // m: its vapour head
  };

  // The nodes, each with its ends: nodes[i]'s are ends[first_end[i]] … ends[first_end[i + 1]],
  // in their order. Each node gets a slot: SlotOf(i).
  void Assign(std::span<const Node> nodes, std::span<const End> ends,
              std::span<const int> first_end);
  int SlotOf(size_t i) const { return slot_of_[i]; }
  void SetOutflow(int slot, double outflow) { outflow_[slot] = outflow; }

  // Where a step writes: per section its head and flow (and the flow from upstream, with vapour
  // cavities), per node its head.
  struct Output {
    double* head = nullptr;
    double* flow = nullptr;
    double* upstream_flow = nullptr;  // none with the floor
    double* node_head = nullptr;
  };
  // Every node's answer, written whole. A node whose head is below its vapour head, or whose
  // cavity is open (node_cavity, with cavities), or with the floor one of whose end sections is
  // below its own, is left to its element: Refused(slot), its written values to be written over.
  void Solve(const double* characteristics, const double* node_cavity, const Output& out);
  bool Refused(int slot) const { return refused_[slot] != 0; }

 private:
  // Solve's body, built into each of the two below; SolveWide only where the processor has AVX2.
  [[gnu::always_inline]] inline void SolveIn(const double* characteristics,
                                             const double* node_cavity, const Output& out);
  __attribute__((target("avx2"))) void SolveWide(const double* characteristics,
                                                 const double* node_cavity, const Output& out);
  void SolveNarrow(const double* characteristics, const double* node_cavity, const Output& out);

  // The nodes of one number of ends, in slots first … first + count; end j of the node in slot
  // first + i is at end_first + j·count + i, so that each pass over a group's j-th ends, or its
  // nodes, is a loop over contiguous places, and the sums over a node's ends go in their order.
  struct Group {
    int ends = 0;
    int first = 0, count = 0;
    size_t end_first = 0;
  };
  std::vector<Group> groups_;
  std::vector<int> slot_of_;
  // Per end, by group.
  std::vector<int64_t> section_, foot_;
  std::vector<double> b_, vapour_;
  std::vector<uint64_t> sign_;  // the flow's sign bit as it leaves the pipe: set at an inlet
  // Per slot.
  std::vector<size_t> node_;
  std::vector<double> outflow_, conductance_, node_vapour_;
  // A step's work.
  std::vector<double> known_, flow_, end_head_, weighted_, head_;
  std::vector<uint8_t> refused_;
};

}  // namespace moc
