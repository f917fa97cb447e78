#include "batch/network_sweep_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "batch/options.h"
#include "textio/csv.h"

namespace batch {
namespace {

using testing::ElementsAre;

std::vector<std::string> Cells(const std::string& line) {
  const std::vector<textio::CsvRecord> records = textio::ReadCsv(line, ',', "row");
  return records.front().cells;
}

// A sweep of the modulus and of event 2's duration, the second axis given first.
struct NetworkSweepTableTest : testing::Test {
  NetworkSweepTableTest() {
    settings.given[static_cast<int>(Setting::kEnd)] = "4";
    const std::vector<SweepAxis> axes = {
        {kEventFieldBase + 2 * 1 + 1, {"0", "2.5"}},
        {static_cast<int>(driver::Parameter::kElasticModulus), {"2000", "2100"}}};
    scenario = Scenarios(axes)[1];
  }
  StudySettings settings;
  Scenario scenario;
};

TEST_F(NetworkSweepTableTest, AScenarioWithoutResultsKeepsWhatItRanInTheHeadersColumns) {
  const EventFieldValues fields = ScenarioEventFields(scenario);
  const std::vector<std::string> header = Cells(NetworkSweepHeader(settings, fields));
  EXPECT_THAT(std::vector<std::string>(header.begin(), header.begin() + 6),
              ElementsAre("folder", "status", "modulus_MPa", "end_s", "event2.duration_s",
                          "pressure_max_kPa"));
  const std::vector<std::string> row =
      Cells(NetworkSweepRow(scenario.folder, "не выполнен", "2100", settings, fields, nullptr));
  ASSERT_EQ(row.size(), header.size());
  EXPECT_THAT(std::vector<std::string>(row.begin(), row.begin() + 5),
              ElementsAre("event2.duration_s=0,modulus=2100", "не выполнен", "2100", "4", "0"));
  for (size_t c = 5; c < row.size(); ++c) EXPECT_EQ(row[c], "") << header[c];
}

TEST_F(NetworkSweepTableTest,
       AScenariosResultsNameTheElementsAndLeaveTheMarginEmptyWithoutARating) {
  NetworkResults results;
  results.rows = {{.id = "J,1", .pressure_max = 812500, .pressure_max_t = 1.25},
                  {.id = "P7", .pressure_min = -95700, .pressure_min_t = 2.5}};
  NetworkFigures figures;
  figures.results = &results;
  figures.highest = 0;
  figures.lowest = 1;
  figures.at_floor = {1};
  figures.warnings = {"one", "two"};
  const EventFieldValues fields = ScenarioEventFields(scenario);
  const std::vector<std::string> header = Cells(NetworkSweepHeader(settings, fields));
  const std::vector<std::string> row =
      Cells(NetworkSweepRow("s", "ok", "2100", settings, fields, &figures));
  ASSERT_EQ(row.size(), header.size());
  EXPECT_THAT(std::vector<std::string>(row.begin() + 5, row.end()),
              ElementsAre("812.5", "J,1", "1.25", "-95.7", "P7", "2.5", "2", "1", "0", ""));
}

}  // namespace
}  // namespace batch
