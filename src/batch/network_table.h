// A network built in a spreadsheet, for --network FILE.csv: the pipeline table with two more
// columns, from_node and to_node, each row a pipe between two nodes, and the nodes' own data in
// a second small table (--nodes FILE.csv: node,demand_m3s,head_m). Read into the same
// network::NetworkModel as the network input file gives, so that the steady state, the
// transient and a run's files take it as they take that file.
#pragma once

#include <string>
#include <string_view>

#include "network/network_model.h"

namespace batch {

// Whether the text is a table rather than a network input file: its first row that is not blank
// begins with the pipeline table's first column, "segment", and a separator. A network input
// file begins with a section or a comment, never with that word.
bool IsNetworkTable(std::string_view text);

struct TableText {
  std::string_view text;
  std::string path;  // as messages name the file
};

// Every cell of the pipes' table is checked as --pipeline checks it. Each row is one pipe: its
// title is the pipe's id, its one piece the pipe's length, bore and absolute roughness (the
// Darcy–Weisbach formula), its fittings its minor loss at that bore; its inlet and outlet
// elevations those of its nodes. The liquid is water at 1 mm²/s. A node absent from the nodes'
// table is a junction without demand; a node given a head there is a reservoir holding it.
// Throws console::Error naming the file, row, column and cell: an id that is not one, a pipe
// of more than one piece, a pipe from a node to itself, an id given twice, a node whose
// elevation two rows give differently (naming both rows), a node of the nodes' table that no
// pipe reaches.
network::NetworkModel ReadNetworkTables(const TableText& pipes, const TableText& nodes);

}  // namespace batch
