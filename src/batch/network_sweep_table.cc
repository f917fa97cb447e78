// A network sweep's table.
#include "batch/network_sweep_table.h"

#include <optional>

#include "batch/options.h"
#include "driver/parameter_table.h"
#include "textio/csv.h"
#include "textio/number_store.h"
#include "textio/number_syntax.h"

namespace batch {
namespace {

constexpr const char* ModulusColumn() {
  return driver::kParameters[static_cast<int>(driver::Parameter::kElasticModulus)].csv_column;
}

// The same digits as the element's row of ENVELOPE.csv.
std::string Kpa(double pa) { return textio::CsvConverted(pa / 1000); }

}  // namespace

EventFieldValues ScenarioEventFields(const Scenario& scenario) {
  EventFieldValues fields;
  for (const auto& [index, value] : scenario.values) {
    if (!IsEventField(index)) continue;
    const int field = index - kEventFieldBase;
    fields.push_back({{field / 2, field % 2 == 1}, value});
  }
  return fields;
}

std::string NetworkSweepHeader(const StudySettings& settings, const EventFieldValues& fields) {
  std::string header = std::string("folder,status,") + ModulusColumn();
  for (int k = 0; k < kSettingCount; ++k) {
    if (settings.given[k]) header += std::string(",") + kSettings[k].csv_column;
  }
  for (const auto& value : settings.device_values) header += ',' + textio::CsvCell(value.first);
  for (const auto& [field, value] : fields) {
    header += std::string(",") + EventFieldName(field.event, field.duration);
  }
  for (const char* column : kNetworkSweepResultColumns) header += std::string(",") + column;
  return header + '\n';
}

std::string NetworkSweepRow(std::string_view folder, std::string_view status,
                            const std::string& modulus, const StudySettings& settings,
                            const EventFieldValues& fields, const NetworkFigures* figures) {
  std::string row = textio::CsvCell(folder) + ',' + textio::CsvCell(status) + ',';
  if (const std::optional<float> value = textio::StoreReal(textio::ParseAnswer(modulus))) {
    row += textio::CsvFloat(*value);
  }
  for (const std::optional<std::string>& value : settings.given) {
    if (value) row += ',' + textio::CsvCell(*value);
  }
  for (const auto& value : settings.device_values) row += ',' + textio::CsvCell(value.second);
  for (const auto& [field, value] : fields) row += ',' + textio::CsvCell(value);
  const std::vector<ElementExtremes>* rows = figures ? &figures->results->rows : nullptr;
  if (rows == nullptr || rows->empty()) {
    return row + std::string(kNetworkSweepResultColumns.size(), ',') + '\n';
  }
  const ElementExtremes& top = (*rows)[figures->highest];
  const ElementExtremes& bottom = (*rows)[figures->lowest];
  const std::array<std::string, kNetworkSweepResultColumns.size()> results = {
      Kpa(top.pressure_max),
      textio::CsvCell(top.id),
      textio::CsvConverted(top.pressure_max_t),
      Kpa(bottom.pressure_min),
      textio::CsvCell(bottom.id),
      textio::CsvConverted(bottom.pressure_min_t),
      std::to_string(figures->warnings.size()),
      std::to_string(figures->at_floor.size()),
      std::to_string(figures->above_rating.size()),
      figures->rating_margin ? Kpa(*figures->rating_margin) : ""};
  for (const std::string& result : results) row += ',' + result;
  return row + '\n';
}

}  // namespace batch
