// What a column of SWEEP.csv or a setting of RUN.json is called in the pictures and the report,
// and its unit. The files name them by their column (p100_kPa, stroke_s, p3_max_kPa), which is
// their format and what the tools read them by: a dialog parameter by its row of
// driver::kParameters, a study setting and a result by the table here. A column the tools do not
// know is shown by its name, without a unit.
#pragma once

#include <string>
#include <string_view>

namespace tools {

struct ColumnLabel {
  std::string name;           // in the reader's language: "valve stroke"
  std::string unit;           // in the reader's language, "" for none: "s"
  const char* unit_key = "";  // the unit in English, which decides the rounding: "s"
};

ColumnLabel LabelOf(std::string_view column);

// "valve stroke, s", or the name alone.
std::string NameWithUnit(const ColumnLabel& label);

}  // namespace tools
