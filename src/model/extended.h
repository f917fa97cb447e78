// The arithmetic of the model: values are stored as float, every expression is evaluated in
// the x87 80-bit extended format and rounded to float once, where the result is stored.
#pragma once

namespace pipesurge {

// Convert the first operand of a chain to Ext so that the whole left-to-right chain is extended:
//   m.mu[i] = static_cast<float>(Ext{m.Gravity} * 0.975 * m.FlowArea / total_length);
// Constants stay double literals (0.975, not 0.975L: that is a different number).
using Ext = long double;

static_assert(sizeof(Ext) >= 10 && __LDBL_MANT_DIG__ == 64,
              "the model needs the 64-bit-mantissa extended format");

}  // namespace pipesurge
