// Reads a network input file in the format of the water engineers' common steady-state models:
// [TITLE], [JUNCTIONS], [RESERVOIRS], [TANKS], [PIPES], [PUMPS], [VALVES], [CURVES], [PATTERNS],
// [DEMANDS], [STATUS], [EMITTERS], [OPTIONS], [COORDINATES], [VERTICES] and [END], each field as
// that format defines it, and everything turned into SI as it is read. The sections the model
// leaves out (controls, rules, quality, energy, times, the report …) and the options it does not
// use are named in NetworkModel::not_modelled, never dropped without a word.
#pragma once

#include <string>
#include <string_view>

#include "network/network_model.h"

namespace network {

// `text` is the whole file, `file_name` how messages name it. A line that cannot be read —
// a field missing, not a number, a keyword the format does not know, a value without meaning,
// a node, link, curve or pattern that the file does not define, an id given twice, a section
// of no known name — throws console::Error naming the file, the line, the section and the field.
NetworkModel ReadNetworkFile(std::string_view text, const std::string& file_name);

}  // namespace network
