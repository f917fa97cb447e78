// A function given by rows: x strictly increasing, linear between rows, held beyond the first and
// the last.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace moc {

struct Table {
  std::vector<double> x;
  std::vector<double> y;

  bool empty() const { return x.empty(); }
  double At(double at) const {
    if (at <= x.front()) return y.front();
    if (at >= x.back()) return y.back();
    const size_t k = static_cast<size_t>(std::upper_bound(x.begin(), x.end(), at) - x.begin());
    return y[k - 1] + (y[k] - y[k - 1]) * ((at - x[k - 1]) / (x[k] - x[k - 1]));
  }
};

// Refuses, with console::Error naming the table (`name`, a console::Translatable text), a table
// without rows, with fewer values than arguments, or whose arguments do not rise.
void CheckTable(const Table& table, const char* name);

}  // namespace moc
