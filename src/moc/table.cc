// The check of a table's rows.
#include "moc/table.h"

#include "console/error.h"
#include "console/message_catalog.h"

namespace moc {

void CheckTable(const Table& table, const char* name) {
  if (table.x.empty() || table.x.size() != table.y.size()) {
    throw console::Error(console::LocalizedFormat(
        "%s: the table needs as many values as arguments and one row at least, not %d and %d",
        console::Localized(name), static_cast<int>(table.y.size()),
        static_cast<int>(table.x.size())));
  }
  for (size_t k = 1; k < table.x.size(); ++k) {
    if (!(table.x[k] > table.x[k - 1])) {
      throw console::Error(console::LocalizedFormat(
          "%s: row %d of the table: %g does not rise above the row before (%g)",
          console::Localized(name), static_cast<int>(k) + 1, table.x[k], table.x[k - 1]));
    }
  }
}

}  // namespace moc
